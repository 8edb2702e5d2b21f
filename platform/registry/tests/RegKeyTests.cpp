/*
 * Tests the RegKey wrapper on top of the registry functions: typed values, enumeration and
 * ownership of the handle. Values are written through one RegKey, the cache is dropped, and a
 * second RegKey reads them back, so the data has to pass through the file. The calls return
 * registry error codes, and on an error the output argument or the handle already held is expected
 * to stay unchanged.
 */
#include "platform/registry/RegKey.h"
#include "platform/registry/tests/RegistryFixture.h"

using plat::RegKey;
using regtest::ReadFile;
using regtest::RegistryTest;

TEST_F(RegistryTest, RegKeyRoundTrip) {
    {
        RegKey key;
        DWORD disposition = 0;
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Mirex Configuration Tools\\StationDtm\\Special",
                             KEY_ALL_ACCESS, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        EXPECT_EQ(key.SetString("Text", "Zun \xc3\xbc"), ERROR_SUCCESS);
        // An empty value name addresses the key's default value, which sorts ahead of the named
        // ones in ValueNames below.
        EXPECT_EQ(key.SetString("", "default"), ERROR_SUCCESS);
        EXPECT_EQ(key.SetDword("Mode", 0x100), ERROR_SUCCESS);
        EXPECT_EQ(key.SetBinary("Blob", {1, 2, 0}), ERROR_SUCCESS);
        EXPECT_EQ(key.SetBinary("Empty", {}), ERROR_SUCCESS);
    }
    // The writing key is closed by the end of its scope, and without this reset the reads below
    // could be served from memory instead of from the file.
    plat::ResetRegistryCache();
    RegKey key;
    // The path and the value name "text" are in another case than when written, which must make no
    // difference.
    ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, "software\\mirex configuration tools\\stationdtm\\special"), ERROR_SUCCESS);
    std::string text;
    DWORD mode = 0;
    std::vector<BYTE> blob;
    EXPECT_EQ(key.QueryString("text", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Zun \xc3\xbc");
    EXPECT_EQ(key.QueryString("", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(key.QueryDword("Mode", mode), ERROR_SUCCESS);
    EXPECT_EQ(mode, 0x100u);
    EXPECT_EQ(key.QueryBinary("Blob", blob), ERROR_SUCCESS);
    EXPECT_EQ(blob, (std::vector<BYTE>{1, 2, 0}));
    EXPECT_EQ(key.QueryBinary("Empty", blob), ERROR_SUCCESS);
    EXPECT_TRUE(blob.empty());
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"", "Blob", "Empty", "Mode", "Text"}));

    // Wrong type or missing: an error, and the output stays as it was.
    text = "kept";
    mode = 9;
    EXPECT_EQ(key.QueryString("Mode", text), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDword("Text", mode), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryBinary("Text", blob), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryString("Missing", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(mode, 9u);
    EXPECT_EQ(key.SetDword("Mode", 1), ERROR_ACCESS_DENIED);  // opened with KEY_READ
}

// Names longer than the first enumeration buffer are read whole.
TEST_F(RegistryTest, RegKeyNamesOfAnyLength) {
    const std::string longName(300, 'n');
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Names"), ERROR_SUCCESS);
    // Created out of order on purpose: the lists come back sorted without regard to case, so A
    // precedes b, and the 300-character name is last.
    for (const std::string& name : {std::string("b"), longName, std::string("A")}) {
        RegKey sub;
        ASSERT_EQ(sub.Create(key.Get(), name), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDword(name, 1), ERROR_SUCCESS);
    }
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"A", "b", longName}));
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"A", "b", longName}));
    // The long name exists both as a subkey and as a value. DeleteTree removes the first and
    // DeleteValue the second, and neither touches the other.
    EXPECT_EQ(key.DeleteTree(longName), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue(longName), ERROR_SUCCESS);
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(ReadFile(UserFile("HKCU")),
              "QZREG 1\n\n[Names]\n\"A\"=dword:00000001\n\"b\"=dword:00000001\n\n[Names\\A]\n\n[Names\\b]\n");
}

TEST_F(RegistryTest, RegKeyOwnsItsHandle) {
    RegKey a;
    ASSERT_EQ(a.Create(HKEY_CURRENT_USER, "Own"), ERROR_SUCCESS);
    const HKEY first = a.Get();
    EXPECT_EQ(a.Open(HKEY_CURRENT_USER, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(a.Get(), first);  // a failed open keeps the key held

    // Moving hands over the handle itself, so b reports the same handle value and a is left
    // closed.
    RegKey b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(b.Get(), first);
    RegKey c;
    ASSERT_EQ(c.Open(HKEY_CURRENT_USER, "Own"), ERROR_SUCCESS);
    const HKEY second = c.Get();
    c = std::move(b);  // closes the handle c held
    EXPECT_EQ(c.Get(), first);
    // Closing the old handle by hand fails, which shows that the move assignment had already
    // closed it.
    EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE);
    const HKEY detached = c.Detach();
    EXPECT_FALSE(c.IsOpen());
    // After Detach the caller owns the handle; that it still closes successfully shows that Detach
    // left it open.
    EXPECT_EQ(RegCloseKey(detached), ERROR_SUCCESS);
    // Enumerating a RegKey that was never opened gives an empty list.
    EXPECT_TRUE(RegKey().SubKeyNames().empty());
}
