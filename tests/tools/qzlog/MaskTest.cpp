#include "mask/ExpressionFinder.h"
#include "mask/KeyFinder.h"
#include "mask/MaskSets.h"
#include "mask/Masker.h"
#include "support/Texts.h"

#include <gtest/gtest.h>

namespace
{
    using namespace QzLogTool;

    struct MaskCase
    {
        std::string mText;
        std::string mMasked;
    };

    TEST(MaskTest, FindsTheValuesOfNames)
    {
        std::string const record = "2026-11-18 03:00:00.000 [HOST:x] {\"";
        MaskCase const cases[] = {
            // JSON
            {R"({"Password" : "a\"b\\", "x":"y"})", R"({"Password" : "***", "x":"y"})"},
            {R"({"password":null,"passwords":"x","a":"password"})",
                R"({"password":null,"passwords":"x","a":"password"})"},
            {R"({"password":{"v":"}\"","a":[1,"]"]},"x":1})", R"({"password":"***","x":1})"},
            {"\"password\":\"a\r\nb", "\"password\":\"***\r\nb"},
            {"\"password\":{\"a\":\"b\r\n" + record, "\"password\":\"***\"\r\n" + record},
            // JSON in JSON, and once more
            {R"({"b":"{\"password\":\"a\\\"b\\\\\",\"x\":1}"})", R"({"b":"{\"password\":\"***\",\"x\":1}"})"},
            {R"("{\"b\":\"{\\\"password\\\":\\\"c\\\\\\\"d\\\"}\"}")",
                R"("{\"b\":\"{\\\"password\\\":\\\"***\\\"}\"}")"},
            // parameters
            {"a=1&password=s%26t&x=1", "a=1&password=***&x=1"},
            {R"("{\"url\":\"?password=x\"}")", R"("{\"url\":\"?password=***\"}")"},
            {"password=&x=1 password", "password=&x=1 password"},
            {"db.password = x;my_password=y", "db.password = ***;my_password=y"},
            {"<a password=\"x y\"/><password>x y</password>", "<a password=\"***\"/><password>***</password>"},
            // headers
            {"Authorization: Digest a=\"b\", c=\"d\"\r\nHost: x", "Authorization: ***\r\nHost: x"},
            {R"({"log":"GET\nauthorization: Basic x"})", R"({"log":"GET\nauthorization: ***)"},
            // what is there already is not counted
            {"password=*** \"password\":\"***\"", "password=*** \"password\":\"***\""},
            {std::string("\0\xFFpassword=x\0y \xC3", 16), std::string("\0\xFFpassword=*** \xC3", 16)},
            // hostile
            {QzTest::Repeat("\"password\":{", 100000), "\"password\":\"***\""},
            {"\"password\":\"" + std::string(100001, '\\') + "\"", "\"password\":\"***"},
        };
        for (MaskCase const& each : cases)
        {
            SCOPED_TRACE(each.mText.substr(0, 200));
            Masker masker("***");
            masker.Add(
                "key", std::make_unique<KeyFinder>(std::vector<std::string>{"pass", "password", "Authorization"}));
            EXPECT_EQ(masker.Mask(each.mText).substr(0, 1000), each.mMasked.substr(0, 1000));
            bool const isChanged = each.mText != each.mMasked;
            EXPECT_EQ(masker.GetReport().starts_with("0 "), !isChanged) << masker.GetReport();
        }
    }

    TEST(MaskTest, KnowsSetsAndExpressions)
    {
        struct
        {
            char const* mSet;
            MaskCase mCase;
        } const cases[] = {
            {"passwords", {"postgres://al:s3c@db/x?pwd=1", "postgres://al:***@db/x?pwd=***"}},
            {"tokens", {"x bearer abcdefgh12 eyJhbGciOi.eyJzdWIi.s-_ y", "x bearer *** *** y"}},
            {"tokens",
                {"-----BEGIN RSA PRIVATE KEY-----\nabc\n-----END", "-----BEGIN RSA PRIVATE KEY-----***-----END"}},
            {"tokens", {"Cookie: a=b; c=d\nX-Api-Key: 1", "Cookie: ***\nX-Api-Key: ***"}},
            {"cards", {"4111 1111-1111 1111, 4111111111111112", "***, 4111111111111112"}},
            {"emails", {"from <al.b+c@x.example>, al@localhost", "from <***>, al@localhost"}},
        };
        for (auto const& each : cases)
        {
            SCOPED_TRACE(each.mCase.mText);
            Masker masker("***");
            for (std::unique_ptr<SecretFinder>& pFinder : MakeMaskSet(each.mSet))
                masker.Add(each.mSet, std::move(pFinder));
            EXPECT_EQ(masker.Mask(each.mCase.mText), each.mCase.mMasked);
        }
        Masker masker("#");
        masker.Add("--regex", std::make_unique<ExpressionFinder>("id-([0-9]*)|^x+$"));
        EXPECT_EQ(masker.Mask("id-12 id- \nxx\nid-3"), "id-# id- \n#\nid-#");
        EXPECT_EQ(masker.GetReport(), "3 values were replaced (--regex 3)");
    }
}
