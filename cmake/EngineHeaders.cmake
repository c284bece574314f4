# The standard headers most engine files include are parsed once, into one
# precompiled header that every engine file reads: they were a third to half
# of a file's compile (more on a file that includes little of its own), and
# the engine is most of what a build compiles. Only standard headers go in,
# so no file sees a macro of ours it did not ask for.
#
# clang only, the compiler of the sanitizer build that CI runs: g++ takes a
# precompiled header only when every flag matches its own, and otherwise
# warns and parses the header again.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  return()
endif()

target_precompile_headers(quorl PRIVATE
  <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <mutex> <new> <string> <string_view> <utility> <vector>)

# clang records the header's time stamp in the precompiled file and refuses
# one whose header is newer; a fresh build folder writes the header anew, so
# a precompiled file ccache kept would be refused there.
target_compile_options(quorl PRIVATE "SHELL:-Xclang -fno-pch-timestamp")

# The game's code and the fuzz targets' replay program are compiled with the
# engine's flags and include the same headers: they read its precompiled
# header rather than make their own.
target_precompile_headers(gloamwick_game REUSE_FROM quorl)
if(TARGET fuzz_replay)
  target_precompile_headers(fuzz_replay REUSE_FROM quorl)
endif()
