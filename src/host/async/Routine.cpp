/*
 * Default report for an error that escaped a routine: rethrows it locally to recover its type,
 * then prints to stderr.
 */
#include "host/async/Routine.h"

#include <cstdio>
#include <stdexcept>

namespace host {

void RoutineOwner::OnRoutineError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "routine failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "routine failed with an unknown error\n");
    }
}

}  // namespace host
