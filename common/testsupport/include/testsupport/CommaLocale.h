#pragma once
// Runs a test body under a comma-decimal process locale, as a host that calls
// setlocale(LC_ALL, "") from its environment would.

#include <clocale>
#include <cstdlib>
#include <string>

class CommaLocale {
public:
    CommaLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        const char* env = std::getenv("LC_ALL");
        hadEnv_ = env != nullptr;
        if (hadEnv_)
            savedEnv_ = env;
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        active_ = std::setlocale(LC_ALL, "") != nullptr && *std::localeconv()->decimal_point == ',';
    }
    ~CommaLocale()
    {
        if (hadEnv_)
            setenv("LC_ALL", savedEnv_.c_str(), 1);
        else
            unsetenv("LC_ALL");
        std::setlocale(LC_ALL, saved_.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when de_DE.UTF-8 is not generated on this machine.
    bool active() const { return active_; }

private:
    std::string saved_;
    std::string savedEnv_;
    bool hadEnv_ = false;
    bool active_ = false;
};

// Process locale a table row runs under.
enum class TextLocale { C, Comma };

inline const char* toString(TextLocale l)
{
    return l == TextLocale::C ? "C" : "Comma";
}

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

// Table rows that run once under the C locale and once under the comma locale; rows of
// the second kind are skipped where the comma locale is missing.
template <typename Row> class LocaleRows : public testing::TestWithParam<std::tuple<Row, TextLocale>> {
protected:
    void SetUp() override
    {
        locale_.emplace();
        if (std::get<1>(this->GetParam()) == TextLocale::C)
            std::setlocale(LC_ALL, "C");
        else if (!locale_->active())
            GTEST_FAIL() << "de_DE.UTF-8 is not available; scripts/setup-deps makes it";
    }
    void TearDown() override { locale_.reset(); }
    const Row& row() const { return std::get<0>(this->GetParam()); }

private:
    std::optional<CommaLocale> locale_;
};

// Test-name generator for LocaleRows: the row's name and the locale.
struct LocaleRowName {
    template <typename Info> std::string operator()(const Info& info) const
    {
        return std::string(std::get<0>(info.param).name) + "_" + toString(std::get<1>(info.param));
    }
};

#define QB_LOCALE_ROWS(rows)                                                                                 \
    testing::Combine(testing::ValuesIn(rows), testing::Values(TextLocale::C, TextLocale::Comma))
