// SPDX-License-Identifier: MIT
// The shared echo tables run on a browser session, while those tables still
// take the input interface of their own (support/case_input.h) and name the
// browser as one platform: a bridge that goes once they take a
// ViewerUnderTest. Its two halves live in two files, since the two headers
// each have a Platform of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/case_input.h"

class ViewerUnderTest;

// The viewer's input and settle as the echo tables send them.
std::unique_ptr<CaseInput> caseInputOf(ViewerUnderTest& viewer);
// Every shared echo table in turn, as the page in a browser is held to
// them; a case for which `notSent` gives a reason is left out, with it.
void runSharedEchoTables(CaseInput& viewer,
                         const std::function<const char*(const std::string& name)>& notSent);
