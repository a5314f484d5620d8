// The plan command's DXF of the built-in townhouse read by ezdxf: as many LINE and TEXT
// entities as the command said it wrote, on the cut, beyond, hidden and text layers, and no
// error from recovery or the audit.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/commands/site_fixture.h"
#include "exchange/exchange_fixtures.h"

namespace zelkor {
namespace {

TEST(PlanCommandPeers, EzdxfCountsTheLinesThePlanReported) {
    ASSERT_EQ(test::sh("/usr/bin/python3 -c 'import ezdxf'").code, 0)
        << "python3-ezdxf is not installed; scripts/test.sh installs it";
    test::ScratchDir scratch;
    const std::filesystem::path dxf = scratch.path() / "plan.dxf";
    PlanSettings settings;
    settings.above = 1;  // hidden lines too, so every line layer is there
    const test::Outcome r = test::captured([&] { return cmd_plan({}, dxf, false, settings); });
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string wrote = test::lines_starting(r.out, "  wrote ");
    ASSERT_NE(wrote, "") << r.out;
    const std::string lines = wrote.substr(8, wrote.find(' ', 8) - 8);
    const std::size_t and_at = wrote.find(" and ") + 5;
    const std::string labels = wrote.substr(and_at, wrote.find(' ', and_at) - and_at);

    std::ofstream(scratch.path() / "check.py")
        << "import sys\n"
           "from ezdxf import recover\n"
           "doc, auditor = recover.readfile(sys.argv[1])\n"
           "audit = doc.audit()\n"
           "msp = doc.modelspace()\n"
           "print(len(auditor.errors), len(audit.errors), len(msp.query('LINE')))\n"
           "print(' '.join(sorted(set(e.dxf.layer for e in msp.query('LINE')))))\n"
           "print(len(msp.query('TEXT')), ' '.join(sorted(set(e.dxf.layer for e in "
           "msp.query('TEXT')))))\n";
    const test::Shell check =
        test::sh("/usr/bin/python3 " + (scratch.path() / "check.py").string() + " " + dxf.string());
    ASSERT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, "0 0 " + lines + "\nZELKOR-BEYOND ZELKOR-CUT ZELKOR-HIDDEN\n" + labels +
                             (labels == "0" ? " \n" : " ZELKOR-TEXT\n"));
}

}  // namespace
}  // namespace zelkor
