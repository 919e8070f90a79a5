#pragma once

#include <stdexcept>
#include <string>

namespace host {

// A template that cannot be loaded or bound. The message names the template and what is missing:
//   template "UIPrefabs/Bodies/AnalysisUI": node "Header/Back": no method "ClickBack" on AnalysisController
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace host
