// SPDX-License-Identifier: MIT
// The bridge's table half: the shared echo tables, with the browser's
// differences, on any CaseInput.
#include <iostream>
#include <string>

#include "e2e/shared_cases.h"
#include "echo_bridge.h"

void runSharedEchoTables(CaseInput& viewer,
                         const std::function<const char*(const std::string& name)>& notSent)
{
    const struct {
        const char* name;
        std::vector<Case> (*cases)();
    } tables[] = {{"character keys", characterKeyCases},
                  {"positions", positionCases},
                  {"action letters", actionLetterCases},
                  {"special keys", specialKeyCases},
                  {"mouse", mouseCases}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        // The pointer rests at (120, 45) before each table.
        viewer.pointer(120, 45);
        viewer.settle();
        std::vector<Case> cases;
        for (Case& c : table.cases()) {
            if (const char* why = notSent(c.name))
                std::cout << "not sent here: " << c.name << " (" << why << ")\n";
            else
                cases.push_back(std::move(c));
        }
        runCases(viewer, cases, Platform::Web);
    }
}
