#include "mask/MaskSets.h"

#include "Characters.h"
#include "mask/ExpressionFinder.h"
#include "mask/KeyFinder.h"

#include <algorithm>

namespace QzLogTool
{
    namespace
    {
        /// The check digit of card numbers, which a number of another kind has by chance in one of ten cases.
        bool IsCardNumber(std::string_view text)
        {
            int sum = 0;
            bool isDoubled = false;
            for (auto at = text.rbegin(); at != text.rend(); ++at)
            {
                if (!IsDigit(*at))
                    continue;
                int const digit = (*at - '0') * (isDoubled ? 2 : 1);
                sum += digit > 9 ? digit - 9 : digit;
                isDoubled = !isDoubled;
            }
            return sum % 10 == 0;
        }

        struct MaskSet
        {
            char const* mName;
            std::vector<std::string> mKeys;
            std::vector<std::string> mExpressions;
            ExpressionFinder::Check mCheck = nullptr;
        };

        std::vector<MaskSet> const& GetMaskSets()
        {
            static std::vector<MaskSet> const sets = {
                {"passwords",
                    {"password", "passwd", "passphrase", "pass", "pwd", "new_password", "old_password", "newPassword",
                        "oldPassword", "secret", "client_secret", "clientSecret"},
                    // of an address: scheme://user:password@host
                    {R"([A-Za-z][A-Za-z0-9+.-]*://[^/\s:@"]*:([^/\s"]+)@)"}},
                {"tokens",
                    {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie", "X-Api-Key", "X-Auth-Token",
                        "X-CSRF-Token", "token", "access_token", "refresh_token", "id_token", "accessToken",
                        "refreshToken", "idToken", "api_key", "apiKey", "private_key", "privateKey", "JSESSIONID",
                        "PHPSESSID"},
                    {R"((?i)\bbearer\s+([a-z0-9._~+/=-]{8,}))",
                        R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)",
                        R"(-----BEGIN [A-Z ]*PRIVATE KEY-----([^-]+))"}},
                {"cards", {}, {R"(\b[0-9](?:[ -]?[0-9]){12,18}\b)"}, IsCardNumber},
                {"emails", {}, {R"([\pL\pN._%+-]+@[\pL\pN-]+(?:\.[\pL\pN-]+)+)"}},
            };
            return sets;
        }
    }

    std::vector<std::string> GetMaskSetNames()
    {
        std::vector<std::string> names;
        for (MaskSet const& set : GetMaskSets())
            names.emplace_back(set.mName);
        return names;
    }

    std::vector<std::unique_ptr<SecretFinder>> MakeMaskSet(std::string const& name)
    {
        std::vector<MaskSet> const& sets = GetMaskSets();
        MaskSet const& set =
            *std::find_if(sets.begin(), sets.end(), [&name](MaskSet const& each) { return each.mName == name; });
        std::vector<std::unique_ptr<SecretFinder>> finders;
        if (!set.mKeys.empty())
            finders.push_back(std::make_unique<KeyFinder>(set.mKeys));
        for (std::string const& expression : set.mExpressions)
            finders.push_back(std::make_unique<ExpressionFinder>(expression, set.mCheck));
        return finders;
    }
}
