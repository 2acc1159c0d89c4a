#pragma once
// The program's version and release date, set once in the top CMakeLists.txt.

namespace sdm {

constexpr const char *kProgramVersion = SALDOMIR_VERSION;
constexpr const char *kProgramReleaseDate = SALDOMIR_RELEASE_DATE;

} // namespace sdm
