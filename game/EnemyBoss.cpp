/*
 * Holds the steps that the bosses' own update code strings together: engage once, then step
 * volleys, wander targets and easing each frame, and finally restore the level on death. It keeps
 * no state itself; timers, targets and the saved scroll speed live in the boss and are passed in.
 */
#include "game/EnemyBoss.h"

#include <algorithm>

#include "engine/Vessa3DEngine.h"
#include "game/SceneRefs.h"
#include "game/TarnGame.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"

namespace boss {

int32_t AddPart(const std::string& prefix, const std::string& texture,
                const std::string& meshFile) {
  return AddGameMesh(prefix + rtl::IntToStr(rtl::Random(9999999)), texture, meshFile);
}

TVec3 Plus(const TVec3& a, const TVec3& b) {
  TVec3 r;
  Vec3Add(a, b, r);
  return r;
}

TVec3 ScaledOffset(const TVec3& pos, const TVec3& offset, const TVec3& scale) {
  TVec3 d, r;
  Vec3Mul(offset, scale, d);
  Vec3Add(pos, d, r);
  return r;
}

// Call it once per fight: a second call would read back the 0 set here and lose the level's speed.
float Engage() {
  TTARNGame& game = *TheGame();
  float saved = game.ScrollSpeed;
  game.ScrollSpeed = 0;
  game.ShowBossWarning();
  return saved;
}

bool StepVolley(float& gunTime, int32_t& gunShots, float& recoil, float dt) {
  gunTime -= dt;
  if (recoil > 0) recoil = std::max(0.0f, recoil - 50 * dt);
  if (!(gunTime < 0)) return false;
  recoil = 10;
  gunTime = 0.2f;
  // Volleys one to eight set a 0.2 s wait; the ninth resets the count and replaces that wait with
  // 1.5 s.
  if (++gunShots > 8) {
    gunShots = 0;
    gunTime = 1.5f;
  }
  return true;
}

void Bounce(float& target, float& speed, float dt, float high, float highSpeed, float low,
            float lowSpeed) {
  // The new speeds must point back inside the range, or the target sticks at the limit. Resting
  // exactly on a limit changes nothing, as both tests are strict.
  target += speed * dt;
  if (target > high) {
    target = high;
    speed = highSpeed;
  } else if (target < low) {
    target = low;
    speed = lowSpeed;
  }
}

void EaseStep(float& value, float target, float divisor) {
  if (TheGame()->Paused()) return;
  // With a divisor of 200, a gap of 100 shrinks by 0.5 to 99.5, so the value closes in ever more
  // slowly and does not overshoot.
  value -= (value - target) / divisor;
}

void Die(float savedScrollSpeed, const TVec3* bodyPos) {
  TTARNGame& game = *TheGame();
  game.ScrollSpeed = savedScrollSpeed;
  if (bodyPos) game.Effects->SpawnEffect(ekBossExplosion, *bodyPos, TVec3{}, TVec3{});
  Engine->Sound->PlayByName("snd_bossexplosion");
  game.SetBossBar(false, 0);
}

} // namespace boss
