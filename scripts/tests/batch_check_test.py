#!/usr/bin/env python3
"""scripts/batch-check on pairs of small sources, as one batch, and on a small configured tree: what
it must name and what it must leave alone (the test batch_check_cases)."""
import json
import os
import re
import shutil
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
    ("a file-local function and the external one of its namespace, which the compiler finds ambiguous",
     "namespace plat {\nnamespace {\nbool WriteAll(int fd, std::string_view b) { return fd > 0; }\n}\n}\n",
     "namespace plat {\nbool WriteAll(int fd, std::string_view b) { return fd >= 0; }\n}\n",
     "both define plat::WriteAll"),
    ("an external function and a static one of other parameters, which takes its calls",
     "namespace ui {\nint Pick(int v) { return v * 2; }\n}\n",
     "namespace ui {\nstatic int Pick(long v) { return int(v); }\nint Use() { return Pick(21L); }\n}\n",
     "both define ui::Pick"),
    ("a file-local constant and an external variable",
     "int g_level = 2;\n",
     "namespace {\nconst int g_level = 1;\n}\n",
     "both define g_level"),
    ("external overloads, members and a file-local name of another namespace",
     "namespace plat {\nbool Write(int fd) { return fd > 0; }\n}\nint X::Size() const { return 1; }\n",
     "namespace plat {\nbool Write(long fd) { return fd > 1; }\n}\nnamespace {\nint Size() { return 2; }\n"
     "bool Write(int fd) { return fd > 2; }\n}\n",
     None),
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

    def test_using_list_only_shrinks(self):
        """The list of using-directives left holds as many lines as the check says are left: a
        directive added with its line fails, and so does a line taken out without the number."""
        with open(CHECK, encoding="utf-8") as script:
            left = int(re.search(r"^USING_LEFT = (\d+)$", script.read(), re.M).group(1))
        for lines, finding in ((left, None), (left + 1, "the list only shrinks"),
                               (left - 1, f"lower USING_LEFT in scripts/batch-check to {left - 1}")):
            if lines < 0:
                continue
            with self.subTest(lines=lines), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "scripts"))
                shutil.copy(CHECK, os.path.join(root, "scripts", "batch-check"))
                paths, listed = [], []
                for i in range(lines):
                    paths.append(os.path.join(root, f"S{i}.cpp"))
                    with open(paths[-1], "w", encoding="utf-8") as out:
                        out.write("using namespace std;\n")
                    listed.append(f"S{i}.cpp: using namespace std\n")
                with open(os.path.join(root, "scripts", "batch-using.txt"), "w", encoding="utf-8") as out:
                    out.writelines(listed)
                if not paths:
                    paths.append(os.path.join(root, "Empty.cpp"))
                    open(paths[-1], "w", encoding="utf-8").close()
                run = subprocess.run([sys.executable, os.path.join(root, "scripts", "batch-check")] + paths,
                                     capture_output=True, text=True)
                if finding is None:
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                else:
                    self.assertNotEqual(run.returncode, 0, run.stdout)
                    self.assertIn(finding, run.stdout)

    def test_tree(self):
        """A configured tree: two batches of one target whose sources clash meet only in --whole,
        and a source of another target meets neither."""
        with tempfile.TemporaryDirectory() as folder:
            sources = {"First.cpp": "constexpr int kUnit = 1;\n", "Second.cpp": "constexpr int kUnit = 2;\n",
                       "Other.cpp": "constexpr int kUnit = 3;\n"}
            for name, text in sources.items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
                    out.write(text)
            batches = {"lib/lib_batch_0.cpp": "First.cpp", "lib/lib_batch_1.cpp": "Second.cpp",
                       "app/app_batch_0.cpp": "Other.cpp"}
            commands = []
            for batch, member in batches.items():
                path = os.path.join(folder, "build", batch)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as out:
                    out.write(f'#include "{os.path.join(folder, member)}"\n')
                commands.append({"directory": folder, "file": path, "command": "c++ -c " + path})
            build = os.path.join(folder, "build")
            with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as out:
                json.dump(commands, out)
            apart = subprocess.run([sys.executable, CHECK, build], capture_output=True, text=True)
            self.assertEqual(apart.returncode, 0, apart.stdout + apart.stderr)
            whole = subprocess.run([sys.executable, CHECK, "--whole", build], capture_output=True, text=True)
            self.assertNotEqual(whole.returncode, 0, whole.stdout)
            self.assertIn("lib/lib: ", whole.stdout)
            self.assertIn("First.cpp:1 and ", whole.stdout)
            self.assertIn("Second.cpp:1 both define kUnit", whole.stdout)
            self.assertNotIn("Other.cpp", whole.stdout)


if __name__ == "__main__":
    unittest.main()
