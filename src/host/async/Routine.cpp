#include "host/async/Routine.h"

#include <cstdio>
#include <string>

#include "host/async/AsyncContext.h"
#include <stdexcept>

namespace host {

void RoutineOwner::OnRoutineError(std::exception_ptr error) { ReportRoutineError(error, "a routine"); }

void RoutineOwner::ReportRoutineError(std::exception_ptr error, const std::string& owner) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = owner + " failed: " + e.what();
    } catch (...) {
        message = owner + " failed with an unknown error";
    }
    if (const AsyncContext* context = AsyncContext::Current()) context->ReportError(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace host
