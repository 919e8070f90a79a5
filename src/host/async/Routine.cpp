/*
 * Turns an exception that escaped a routine into one line naming the owner, and hands it to the
 * current AsyncContext, or to stderr when there is none.
 */
#include "host/async/Routine.h"

#include <cstdio>
#include <string>

#include "host/async/AsyncContext.h"
#include "host/async/ErrorMessage.h"
#include <stdexcept>

namespace host {

void RoutineOwner::OnRoutineError(std::exception_ptr error) { ReportRoutineError(error, "a routine"); }

void RoutineOwner::ReportRoutineError(std::exception_ptr error, const std::string& owner) {
    const std::string message = owner + " failed: " + ErrorMessage(error);
    if (const AsyncContext* context = AsyncContext::Current()) context->ReportError(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace host
