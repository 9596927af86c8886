// SHA-256 by the system's implementation, against the standard's own examples: a digest that
// is wrong in one bit, or right only for short input (one block), fails here.
#include <string>

#include <gtest/gtest.h>

#include "platform/digest.h"

TEST(Digest_Test, Sha256OfTheStandardExamples)
{
    const struct
    {
        const char* name;
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"nothing", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 448 bits: the padding takes a second block.
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million bytes", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256_Hex(c.bytes.data(), c.bytes.size()), c.hex) << c.name;
    // Nothing, with no pointer at all.
    EXPECT_EQ(Sha256_Hex(nullptr, 0), cases[0].hex);
}
