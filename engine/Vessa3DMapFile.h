#pragma once
// The framing shared by the actor sections of a map ("{?TRIGGERS", "{?LIGHTS", "{?EMITTERS",
// "{?SOUNDS", "{?DUMMYS"): which lines of a section text are actor lines.
#include <functional>
#include <string>

// Calls add(line) for each actor line of a section text. Reading starts after the section's own
// header line; an empty line is skipped; a non-empty line without "=" ends the actor lines, and
// so does "END}".
void ReadActorLines(const std::string& text, const std::string& header,
                    const std::function<void(const std::string& line)>& add);

// The temporary name of a new actor: prefix + Random(99999).
std::string TemporaryActorName(const std::string& prefix);
