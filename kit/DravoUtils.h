#pragma once
// Kit helpers: colour packing, the pixel writer, and the platform version line of the log.
#include <cstdint>
#include <string>

uint32_t MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
// The version text the start-up log shows after "DirectX version: ".
std::string GetDirectXVersion();
