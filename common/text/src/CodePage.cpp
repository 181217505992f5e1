/*
 * Converts text between code pages and UTF-16 through iconv. Each conversion opens its own
 * Converter, pumps the input through a small buffer in run and gives nullopt when the code page is
 * unknown or the input cannot be converted. The two directions differ in the callback they hand to
 * run: invalid bytes fail at once, while characters the code page lacks may be replaced. Only the
 * result of the environment check is shared between threads, under a mutex.
 */
#include "text/CodePage.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <mutex>

#include "text/Utf.h"

namespace qb::text {
namespace {

const char* const kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const char* const kFallbackCodePage = "CP1252";

class Converter {
public:
    Converter(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null; call run only after this has
    // returned true.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in, appending to out. On an invalid sequence onInvalid(in, left)
    // decides: it may skip input and return true to go on, or return false to fail.
    template <typename OnInvalid> bool run(const char* in, size_t left, std::string& out, OnInvalid onInvalid)
    {
        char buffer[512];
        while (left > 0) {
            char* src = const_cast<char*>(in);
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            // iconv may have written output before it stopped, so this is kept before the result
            // is looked at. A full buffer (E2BIG) then just means another round.
            out.append(buffer, dst - buffer);
            in = src;
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                if (errno == EILSEQ && onInvalid(in, left, out))
                    continue;
                // Also reached for a character cut off at the end of the input (EINVAL), which
                // onInvalid is not asked about.
                return false;
            }
        }
        // Flush any shift state.
        char* dst = buffer;
        size_t room = sizeof buffer;
        if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1))
            return false;
        out.append(buffer, dst - buffer);
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

std::string defaultCodePage()
{
    const char* env = std::getenv("QB318_CODEPAGE");
    if (!env || !*env)
        return kFallbackCodePage;
    // Checked once per name: this runs for every conversion.
    static std::mutex mutex;
    static std::string checked;
    static bool known = false;
    // Held until the returned string is built, since another thread may be assigning checked.
    std::lock_guard lock(mutex);
    if (checked != env) {
        checked = env;
        known = Converter(kUtf16, env).ok();
        // Unknown, it would blank every text: say so once and use the default.
        if (!known)
            std::fprintf(
                stderr, "QB318_CODEPAGE: unknown code page \"%s\"; texts use %s\n", env, kFallbackCodePage);
    }
    return known ? checked : kFallbackCodePage;
}

std::optional<std::u16string> codePageToUtf16(std::string_view bytes, const std::string& codePage)
{
    Converter conv(kUtf16, codePage.c_str());
    if (!conv.ok())
        return std::nullopt;
    std::string raw;
    if (!conv.run(bytes.data(), bytes.size(), raw, [](const char*&, size_t&, std::string&) { return false; }))
        return std::nullopt;
    // raw is in the machine's own byte order, so its bytes are copied as they are, two to a unit.
    std::u16string out(raw.size() / 2, u'\0');
    raw.copy(reinterpret_cast<char*>(out.data()), out.size() * 2);
    return out;
}

std::optional<std::string> utf16ToCodePage(
    std::u16string_view text, const std::string& codePage, char replacement)
{
    Converter conv(codePage.c_str(), kUtf16);
    if (!conv.ok())
        return std::nullopt;
    std::string out;
    auto onInvalid = [replacement](const char*& in, size_t& left, std::string& o) {
        if (replacement == 0 || left < 2)
            return false;
        char16_t unit;
        __builtin_memcpy(&unit, in, 2);
        // A surrogate pair is one character: U+1F3B5 skips four bytes and gives one replacement,
        // not two.
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && left >= 4;
        const size_t skip = pair ? 4 : 2;
        in += skip;
        left -= skip;
        o.push_back(replacement);
        return true;
    };
    if (!conv.run(reinterpret_cast<const char*>(text.data()), text.size() * 2, out, onInvalid))
        return std::nullopt;
    return out;
}

// Valid UTF-8 is returned unchanged, whatever codePage says; next codePage is tried; last, each
// byte becomes the code point of its value, so 0x81, which CP1252 lacks, gives U+0081 and the name
// is still shown.
std::string eightBitNameToUtf8(std::string_view bytes, const std::string& codePage)
{
    if (utf8ToUtf16Strict(bytes))
        return std::string(bytes);
    if (const auto wide = codePageToUtf16(bytes, codePage))
        return utf16ToUtf8(*wide);
    std::u16string latin1;
    for (const char c : bytes)
        latin1 += static_cast<char16_t>(static_cast<unsigned char>(c));
    return utf16ToUtf8(latin1);
}

} // namespace qb::text
