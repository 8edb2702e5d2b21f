#!/usr/bin/env python3
"""scripts/batch-check on pairs of small sources, as one batch: what it must name and what it must
leave alone (the test batch_check_cases)."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "batch-check")

# (case, first source, second source, the finding's words or None where there is none)
CASES = [
    ("constexpr constants of one name",
     "constexpr const char* kLocation = \"Connect\";\n",
     "constexpr const char* kLocation = \"Convert\";\n",
     "both define kLocation"),
    ("overloads in anonymous namespaces, which compile together and bind a call to the wrong one",
     "namespace {\nint Pick(int v) { return v; }\n}\n",
     "namespace {\ninline double Pick(double v) { return v * 2; }\n}\n",
     "both define Pick"),
    ("static functions of a named namespace",
     "namespace ui {\nstatic bool InRange(int v) { return v > 0; }\n}\n",
     "namespace ui {\nstatic bool InRange(long v) { return v > 1; }\n}\n",
     "both define ui::InRange"),
    ("file-local types",
     "namespace {\nstruct Combo { int id; };\n}\nint F() { return Combo{1}.id; }\n",
     "namespace {\nclass Combo final : public Base<int> {\n};\n}\n",
     "both define Combo"),
    ("an unscoped enumeration's enumerators",
     "namespace {\nenum : int { IDC_NAME = 1001, IDC_SLOT };\n}\n",
     "namespace {\nenum Field { IDC_SLOT = 7 };\n}\n",
     "both define IDC_SLOT"),
    ("a variable declared after a type's body",
     "namespace {\nstruct Row { int a; } const kRows[] = {{1}};\n}\n",
     "namespace {\nconst int kRows[] = {2};\n}\n",
     "both define kRows"),
    ("a namespace-scope using-directive",
     "#include <string>\nusing namespace std::chrono;\n",
     "int G() { return 1; }\n",
     "using namespace std::chrono at namespace scope"),
    ("a macro left defined",
     "#define QZ_ROW(a) {a, #a}\nint H();\n",
     "int I();\n",
     "#define QZ_ROW"),
    ("local types and lambdas of function bodies of one name",
     "void A() {\n  struct Local { ~Local() {} } l;\n  auto f = [] {};\n  static const int kN = 1;\n}\n",
     "void B() {\n  struct Local { ~Local() {} } l;\n  static const int kN = 2;\n  using namespace std;\n}\n",
     None),
    ("one name in two named namespaces, members and qualified definitions",
     "namespace a {\nnamespace {\nconst int kUnit = 1;\n}\n}\nint X::Size() const { return 1; }\n",
     "namespace b {\nnamespace {\nconst int kUnit = 2;\n}\n}\nint Y::Size() const { return 2; }\n",
     None),
    ("names in strings, comments and class bodies",
     "// constexpr int kUnit = 1;\nconst char* Text() ;\nstruct S { static const int kUnit = 1; };\n",
     "const char* kText = \"constexpr int kUnit = 2;\";\nstruct T { static const int kUnit = 2; };\n",
     None),
    ("a macro undefined at the end and GoogleTest's macros",
     "#define QZ_ROW(a) {a}\nint H();\n#undef QZ_ROW\nTEST(Suite, Case) { int kX = 1; }\n",
     "TEST(Suite, Other) { int kX = 2; }\nINSTANTIATE_TEST_SUITE_P(All, P, Values(1));\n",
     None),
    ("a using-declaration and a function of one name",
     "using dpv1test::Bytes;\n",
     "namespace {\nstd::vector<BYTE> Bytes(const CBkParameter& p) { return {}; }\n}\n",
     "both define Bytes"),
    ("names inside an initializer's call",
     "namespace {\nconstexpr auto kWriteA = Order({kTag, kActive}, kCommonWriteOrder, {kMin});\n}\n",
     "namespace {\nconstexpr auto kWriteB = Order({kTag}, kCommonWriteOrder, {kMin, kActive});\n}\n",
     None),
    ("constants made by a call with braced arguments",
     "namespace {\nconstexpr auto kSingleRead = Order({kTag}, kCommonReadOrder, {kMin});\n}\n",
     "namespace {\nconstexpr auto kSingleRead = Order({kTag}, kCommonReadOrder, {kMin, kActive});\n}\n",
     "both define kSingleRead"),
    ("one alias of one type in both",
     "namespace {\nnamespace fs = std::filesystem;\nusing Ch = CChannel;\nusing testing::Values;\n}\n",
     "namespace {\nnamespace fs = std::filesystem;\nusing Ch = CChannel;\nusing testing::Values;\n}\n",
     None),
]


class BatchCheck(unittest.TestCase):
    def test_cases(self):
        for case, first, second, finding in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                paths = []
                for name, text in (("First.cpp", first), ("Second.cpp", second)):
                    paths.append(os.path.join(folder, name))
                    with open(paths[-1], "w", encoding="utf-8") as out:
                        out.write(text)
                run = subprocess.run([sys.executable, CHECK] + paths, capture_output=True, text=True)
                if finding is None:
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0, run.stdout)
                    self.assertIn(finding, run.stdout)
                    if "both define" in finding:
                        self.assertIn("First.cpp", run.stdout)
                        self.assertIn("Second.cpp", run.stdout)


if __name__ == "__main__":
    unittest.main()
