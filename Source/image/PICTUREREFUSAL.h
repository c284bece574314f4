// One shape for every refusal of a picture, whichever reader makes it:
// "<file>: <kind> refused: <reason>", the file as LOADBUDGET::READING names
// it (nothing outside a READING), so a log says which file was refused and
// why, and tests can read the lines the same way for every format.
#pragma once

namespace QUORL {

// Logs the refusal at level 4 under `source`; `kind` is what was refused
// ("Picture", "Targa picture", "TIFF picture"), the reason is formatted as
// printf does and cut to 199 bytes. Answers false, a reader's answer for a
// picture it does not read.
bool PictureRefused(const char* source, const char* kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace QUORL
