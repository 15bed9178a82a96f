/*
 * Hands every caller the same ArjEngineState, constructed at the first call.
 */
#include "arj/arj_engine_state.h"

namespace kestrel::arj {

ArjEngineState& Engine() {
  static ArjEngineState state;
  return state;
}

}  // namespace kestrel::arj
