// SPDX-License-Identifier: MIT
#include "core/diagnostics.h"

#include <string>

#include <iterator>

namespace xasm {

namespace {

struct MessageRow {
    ErrorCode code;
    std::string_view stored;  // severity letter, then the text
};

constexpr MessageRow MESSAGES[] = {
    {DIAG_DISK_FULL, "Edisk full"},
    {DIAG_TOO_MANY_SEGMENTS, "Eonly 256 segments allowed"},
    {DIAG_INSTACK_OVERFLOW, "Einstack overflow"},
    {DIAG_BAD_OCTAL_DIGIT, "Willegal char in octal constant"},
    {DIAG_BAD_BINARY_DIGIT, "Willegal char in binary constant"},
    {DIAG_BAD_DECIMAL_DIGIT, "Willegal char in decimal constant"},
    {DIAG_UNNECESSARY_EXPRESSIONS, "Wunnecessary expressions"},
    {DIAG_TOO_MANY_LABELS, "Wtoo many labels on one line"},
    {DIAG_STRING_TOO_LONG, "Wstring > 255 characters"},
    {DIAG_STRING_IN_EXPRESSION, "Wstring not allowed in expression"},
    {DIAG_UNMATCHED_PARENTHESIS, "Wunmatched parenthesis"},
    {DIAG_REDEFINE_SYMBOL, "Wattempt to redefine symbol"},
    {DIAG_DIVISION_BY_ZERO, "Wdivision by 0--1 substituted"},
    {DIAG_ORIGIN_NOT_EVALUATED, "Eorigin expr must be evaluateable on first pass"},
    {DIAG_BAD_ESCAPE, "Wunimplemented escape sequence"},
    {DIAG_NOT_IDENTIFIER, "Wnot a proper identifier start character"},
    {DIAG_IMPROPER_ELEMENT, "Wimproper element in expression"},
    {DIAG_EXTERN_DEFINED, "Wextern already defined"},
    {DIAG_COMMA_EXPECTED, "Wcomma expected"},
    {DIAG_UNDEFINED_OPCODE, "Wundefined opcode"},
    {DIAG_EXPRLIST_LOST_SYNC, "Eexprlist lost sync--assembler failure"},
    {DIAG_OPERATOR_EXPECTED, "Wimproperly formed expression--operator expected"},
    {DIAG_IMPROPER_OPERAND, "Wimproper operand or operator--eval"},
    {DIAG_OPERAND_EXPECTED, "Wimproperly formed expression--operand expected"},
    {DIAG_UNRECOGNIZABLE_OPERAND, "Wunrecognizable operand on second pass"},
    {DIAG_MUST_EVALUATE_IN_PASS1, "Eopcode requires expression be evaluated on first pass"},
    {DIAG_REDEFINE_NOT_ALLOWED, "Wattempt to redefine this symbol not allowed"},
    {DIAG_BAD_CHARACTER_CONSTANT, "Wnot a valid character constant"},
    {DIAG_REDEFINE_AS_SEGMENT, "Eattempt to redefine symbol as segment name"},
    {DIAG_UNRECOGNIZED_CHARACTER, "Wunrecognized character--blank substituted"},
    {DIAG_DEVICE_BEFORE_PATH, "Edevice must come before path"},
    {DIAG_SOURCE_ALREADY_GIVEN, "Esource file already specified"},
    {DIAG_OBJECT_ALREADY_GIVEN, "Eobject file already specified"},
    {DIAG_LISTING_ALREADY_GIVEN, "Elist file already specified"},
    {DIAG_UNKNOWN_TERMINATOR, "Eunknown terminator"},
    {DIAG_RANGE_BYTE, "Wexpression must be in range -128 to 255"},
    {DIAG_RANGE_NIBBLE, "Wexpression must be in range 0 to 15"},
    {DIAG_RANGE_ONE_TO_SEVEN, "Wexpression must be in range 1 to 7"},
    {DIAG_BRANCH_OUT_OF_BOUNDS, "Eattempt to branch out of bounds"},
    {DIAG_UNDEFINED_SYMBOL_PASS2, "Wundefined symbol on second pass"},
    {DIAG_NO_END_OF_FILE_MARK, "Wno end of file mark in source"},
    {DIAG_CANNOT_OPEN_LISTING, "Ecannot open listing file"},
    {DIAG_INVALID_SWITCH, "Einvalid switch option"},
    {DIAG_IMPROPER_COMMAND_VALUE, "Eimproper value on command line"},
    {DIAG_MACHINE_LEVEL, "Wopcode not implemented for this machine level"},
    {DIAG_INVALID_MACHINE_LEVEL, "Einvalid machine level"},
    {DIAG_RANGE_UNSIGNED_BYTE, "Wexpression must be in range 0 to 255"},
    {DIAG_ADDRESS_MOD_2, "Woperand address mod 2 must = 0"},
    {DIAG_ADDRESS_MOD_4, "Woperand address mod 4 must = 0"},
    {DIAG_RANGE_SIGNED_BYTE, "Wexpression must be in range -128 to +127"},
    {DIAG_OUT_OF_RANGE, "Wexpression out of range"},
    {DIAG_IMMEDIATE_NOT_ALLOWED, "Wimmediate addressing is not allowed"},
    {DIAG_REGISTER_OUT_OF_RANGE, "Wregister specification out of range"},
    {DIAG_AUTO_INCREMENT, "Wauto increment not allowed"},
    {DIAG_INDIRECTION, "Windirection not allowed"},
    {DIAG_RIGHT_BRACKET_EXPECTED, "Wright bracket expected"},
    {DIAG_ADDRESS_WRITTEN_TWICE, "Waddress already written"},
    {DIAG_OUTSIDE_IMAGE, "Ebyte outside the image"},
    {DIAG_NAME_CUT, "Wname longer than 32 characters--cut"},
    {DIAG_OPTION_IGNORED, "Woption ignored"},
    {DIAG_LABEL_REQUIRED, "Wlabel required"},
    {DIAG_DELIMITER_MISSING, "Wclosing delimiter missing"},
    {DIAG_DIGIT_EXPECTED, "Wdigit expected"},
    {DIAG_FILE_NOT_FOUND, "Ecannot find file"},
    {DIAG_FILE_INCLUDES_ITSELF, "Efile includes itself"},
    {DIAG_INCLUDES_TOO_DEEP, "Efiles included too deeply"},
    {DIAG_NO_IF, "Eno .IF for this directive"},
    {DIAG_ELSE_GIVEN, "E.ELSE already given for this .IF"},
    {DIAG_IF_NOT_CLOSED, "E.IF without .ENDIF"},
    {DIAG_MACRO_NAME_EXPECTED, "Emacro name expected"},
    {DIAG_MACRO_DEFINED, "Emacro already defined"},
    {DIAG_NAME_IS_KEYWORD, "Ename taken by a mnemonic or directive"},
    {DIAG_ENDM_WITHOUT_MACRO, "E.ENDM without .MACRO"},
    {DIAG_MACRO_NOT_CLOSED, "E.MACRO without .ENDM"},
    {DIAG_ENDR_WITHOUT_REPT, "E.ENDR without .REPT"},
    {DIAG_REPT_NOT_CLOSED, "E.REPT without .ENDR"},
    {DIAG_EXITM_OUTSIDE_MACRO, "E.EXITM outside a macro"},
    {DIAG_EXPANSIONS_TOO_DEEP, "Emacros nested too deeply"},
    {DIAG_BEYOND_END_OF_FILE, "Eoffset or length beyond the end of the file"},
    {DIAG_FILE_NAME_EXPECTED, "Efile name expected"},
    {DIAG_IMPROPER_PARAMETER, "Eimproper macro parameter name"},
    {DIAG_BINARY_TOO_LARGE, "Ebinary file larger than 64 KiB"},
    {DIAG_TOO_MANY_NESTED_LINES, "Etoo many lines from included files and macros"},
};

constexpr bool rowsInCodeOrder()
{
    for (size_t i = 0; i < std::size(MESSAGES); ++i)
        if (MESSAGES[i].code != i + 1) return false;
    return std::size(MESSAGES) == MESSAGE_COUNT;
}
static_assert(rowsInCodeOrder(), "the message of code n stands in row n, and every code has one");

}  // namespace

std::string_view storedMessage(int code)
{
    if (code < 1 || code > MESSAGE_COUNT) return "W";
    return MESSAGES[code - 1].stored;
}

std::string_view messageText(int code) { return storedMessage(code).substr(1); }

bool isErrorSeverity(int code) { return storedMessage(code)[0] == 'E'; }

std::string withDetail(ErrorCode code, std::string_view details)
{
    return std::string(messageText(code)) + ": " + std::string(details);
}

}  // namespace xasm
