// SPDX-License-Identifier: MIT
#include "output/depend_file.h"

#include "output/text_file.h"

namespace xasm {

namespace {

// A blank or # would end the name for make, a $ would start a variable.
std::string forMake(const std::string& name)
{
    std::string escaped;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '#' || c == '\\') escaped.push_back('\\');
        if (c == '$') escaped.push_back('$');
        escaped.push_back(c);
    }
    return escaped;
}

}  // namespace

std::string dependRule(const std::vector<std::string>& targets, const std::string& source,
                       const std::vector<std::string>& included)
{
    std::string rule;
    for (const std::string& target : targets) {
        if (!rule.empty()) rule += ' ';
        rule += forMake(target);
    }
    rule += ": " + forMake(source);
    for (const std::string& name : included) rule += " " + forMake(name);
    return rule + "\n";
}

void writeDependFile(OutputSet& outputs, const std::string& path, const std::string& rule)
{
    TextFile file = createTextFile(outputs, path);
    file.write(rule);
    file.close();
}

}  // namespace xasm
