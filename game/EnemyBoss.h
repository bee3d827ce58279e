#pragma once
// What the three bosses share: part meshes named by a prefix and a random number, the engagement
// that stops the level, the rhythm of their gun volleys, their bouncing wander targets, the
// per-frame easing and their death.
#include <cstdint>
#include <string>

#include "engine/Vessa3DUtils.h"

namespace boss {

// A placed part: the prefix followed by the digits of a random number; its ID.
int32_t AddPart(const std::string& prefix, const std::string& texture, const std::string& meshFile);

TVec3 Plus(const TVec3& a, const TVec3& b);
// pos + offset × scale, component-wise.
TVec3 ScaledOffset(const TVec3& pos, const TVec3& offset, const TVec3& scale);

// Stops the level's scrolling and warns the player; the scroll speed it had.
float Engage();

// One frame of a gun: the recoil eases back at 50 per second, and a volley is due every 0.2 s,
// nine to a burst with 1.5 s between bursts. True when a volley fires now (recoil then 10).
bool StepVolley(float& gunTime, int32_t& gunShots, float& recoil, float dt);

// A wander target moving at speed; past high it stops there and takes highSpeed, past low it
// stops there and takes lowSpeed.
void Bounce(float& target, float& speed, float dt, float high, float highSpeed, float low,
            float lowSpeed);

// One step of 1/divisor of the gap per frame, not per second, so it must stand still while
// the game is paused.
void EaseStep(float& value, float target, float divisor);

// Scroll restored, the boss explosion and its sound at the body (when there is one), bar hidden.
void Die(float savedScrollSpeed, const TVec3* bodyPos);

} // namespace boss
