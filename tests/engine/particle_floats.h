#pragma once
// Every float of a particle slot, for the tests that hold two slots to the same bits.
#include <cstring>
#include <vector>

#include "engine/Vessa3DParticles.h"

inline std::vector<const float*> ParticleFloats(const TVessa3D_Particle& p) {
  std::vector<const float*> out;
  for (const TVec3* v :
       {&p.Pos, &p.Rot, &p.Scale, &p.Gravity, &p.Velocity, &p.RotVelocity, &p.ScaleVelocity})
    out.insert(out.end(), {&v->x, &v->y, &v->z});
  for (const TColor4* c : {&p.Color, &p.EndColor})
    out.insert(out.end(), {&c->r, &c->g, &c->b, &c->a});
  out.push_back(&p.Life);
  return out;
}

// Two slots whose floats have the same bits.
inline bool SameFloatBits(const TVessa3D_Particle& a, const TVessa3D_Particle& b) {
  const auto fa = ParticleFloats(a), fb = ParticleFloats(b);
  for (size_t k = 0; k < fa.size(); ++k)
    if (std::memcmp(fa[k], fb[k], sizeof(float)) != 0) return false;
  return true;
}
