// The older layer's record of the program in use: switches reach GL only
// when the id changes, and every real switch is counted for the profiler.
#include <cstdint>
#include <limits>

#include "GRPGL.h"
#include "GRPSHADER.h"
#include "PROFILER.h"

int32_t UseProgram(GRPSHADERPROGRAM* program) {
  if (!program || program == GRPCURRENTPROGRAM::Program) return GRPCURRENTPROGRAM::Id;
  const uint32_t id = program->GetProgram();  // compiles on first use
  if (id > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return 0;
  if (static_cast<int32_t>(id) != GRPCURRENTPROGRAM::Id) {
    GRPCURRENTPROGRAM::Id = static_cast<int32_t>(id);
    GRPGL::SHADER::UseProgram(id);
    GRPPROFILER::ShaderSwitches++;
  }
  GRPCURRENTPROGRAM::Program = program;
  return GRPCURRENTPROGRAM::Id;
}

int32_t UseProgramId(uint32_t id) {
  if (static_cast<int32_t>(id) != GRPCURRENTPROGRAM::Id) {
    GRPCURRENTPROGRAM::Id = static_cast<int32_t>(id);
    GRPCURRENTPROGRAM::Program = nullptr;
    GRPGL::SHADER::UseProgram(id);  // also GRPGL's record
    GRPPROFILER::ShaderSwitches++;
  }
  return GRPCURRENTPROGRAM::Id;
}

int32_t UseProgramTemporary(uint32_t id) {
  if (static_cast<int32_t>(id) != GRPCURRENTPROGRAM::Id) GRPGL::SHADER::UseProgram(id);
  GRPCURRENTPROGRAM::TemporaryId = static_cast<int32_t>(id);
  GRPPROFILER::ShaderSwitches++;
  return GRPCURRENTPROGRAM::Id;
}

int32_t RestoreProgram() {
  if (GRPCURRENTPROGRAM::TemporaryId != GRPCURRENTPROGRAM::Id) {
    // With nothing recorded there is nothing to go back to but no program;
    // -1 handed to GL would be refused and leave the temporary one in use.
    const int32_t id = GRPCURRENTPROGRAM::Id < 0 ? 0 : GRPCURRENTPROGRAM::Id;
    GRPGL::SHADER::UseProgram(static_cast<uint32_t>(id));
  }
  GRPPROFILER::ShaderSwitches++;
  return GRPCURRENTPROGRAM::Id;
}
