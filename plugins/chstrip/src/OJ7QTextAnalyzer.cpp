/*
 * Checks and converts typed parameter text through the storage; text it cannot read converts to 0.
 */
#include "chstrip/OJ7QTextAnalyzer.h"

namespace qb::chstrip {

bool OJ7QTextAnalyzer::isValidText(char* text)
{
    float plain = 0.0f;
    return storage_.textToPlain(index_, text, plain);
}

float OJ7QTextAnalyzer::textToValue(const char* text)
{
    float plain = 0.0f;
    return storage_.textToPlain(index_, text, plain) ? plain : 0.0f;
}

} // namespace qb::chstrip
