# Every dependency comes from a Debian package; a missing one stops the
# configuration with the name of the package to install
# (scripts/install-deps installs them all).

find_package(PkgConfig)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkg-config")
endif()

function(quorl_require_pkg name module debian)
  pkg_check_modules(${name} IMPORTED_TARGET ${module})
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${debian}")
  endif()
endfunction()

function(quorl_require_header var header debian)
  find_path(${var} ${header})
  if(NOT ${var})
    message(FATAL_ERROR "${header} not found: install the Debian package ${debian}")
  endif()
endfunction()

find_package(Threads REQUIRED)

quorl_require_pkg(SDL2 sdl2 libsdl2-dev)
quorl_require_pkg(GLEW glew libglew-dev)
quorl_require_pkg(GL gl libgl-dev)
quorl_require_pkg(OPENAL openal libopenal-dev)
quorl_require_pkg(AVFORMAT libavformat libavformat-dev)
quorl_require_pkg(AVCODEC libavcodec libavcodec-dev)
quorl_require_pkg(AVUTIL libavutil libavutil-dev)
quorl_require_pkg(SWRESAMPLE libswresample libswresample-dev)
quorl_require_header(STB_INCLUDE_DIR stb/stb_image.h libstb-dev)
quorl_require_header(RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp librapidxml-dev)

if(QUORL_TESTS)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest not found: install the Debian packages googletest libgtest-dev libgmock-dev")
  endif()
  # Tests make their compressed fixtures with zlib and libtiff.
  quorl_require_pkg(ZLIB zlib zlib1g-dev)
  quorl_require_pkg(TIFF libtiff-4 libtiff-dev)
endif()

if(QUORL_BENCH)
  find_package(benchmark)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark not found: install the Debian package libbenchmark-dev")
  endif()
  # Peers the benchmarks measure the engine against.
  quorl_require_pkg(BENCH_ZLIB zlib zlib1g-dev)
  quorl_require_pkg(BENCH_TIFF libtiff-4 libtiff-dev)
  quorl_require_pkg(BENCH_SPNG spng libspng-dev)
  quorl_require_pkg(BENCH_DEFLATE libdeflate libdeflate-dev)
  quorl_require_pkg(BENCH_GSL gsl libgsl-dev)
  quorl_require_pkg(BENCH_SNDFILE sndfile libsndfile1-dev)
  quorl_require_pkg(BENCH_SIMDJSON simdjson libsimdjson-dev)
  quorl_require_header(RAPIDJSON_INCLUDE_DIR rapidjson/document.h rapidjson-dev)
endif()
