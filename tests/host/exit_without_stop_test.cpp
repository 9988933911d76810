// A program may end without Host::Stop. The host then stops at exit, and
// the tables that stopping uses (host strings, window classes, timers, the
// queue, the clipboard) must still be there when it does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kv16/screen.h"
#include "kv16/user.h"
#include "kvhost/host.h"
#include "test_temp_path.h"

namespace {

std::string WriteLines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += "line " + std::to_string(i) + " of the file\r\n";
    return WriteTestTempFile("lines.txt", lines);
}

// Everything a short session leaves behind: a form, a control with a file,
// a search hit, a copy on the clipboard, a drag held below the window (its
// auto-scroll timer still running), host strings.
void SessionThenExit(const std::string& path) {
    kvhost::Host& host = kvhost::Host::Instance();
    std::string why;
    if (!host.Start(kvhost::HostConfig{}, &why)) std::_Exit(3);
    kvhost::Form* form = host.CreateForm(400, 300);
    kvhost::PropError error;
    kvhost::Control* display = form->CreateControl("Display1", 0, 0, 400, 200, {{"ScrollBars", 3}}, &error);
    if (!display || !error.Ok()) std::_Exit(4);
    display->Set("FileName", path);
    host.Pump();
    display->Set("FindString", "line 7 ");
    kvhost::Value text;
    display->Get("SelText", &text);
    SetFocus(display->Window());
    ScriptKeyPress(VK_INSERT, true);
    host.Pump();
    ScriptMouseAt(display->Window(), InputKind::MouseDown, 20, 20);
    ScriptMouseAt(display->Window(), InputKind::MouseMove, 20, 250);
    host.Pump();
    std::remove(path.c_str());
    std::exit(0);
}

TEST(ExitWithoutStop, TheHostStopsAtExitWithItsTablesStillThere) {
    const std::string path = WriteLines(500);
    EXPECT_EXIT(SessionThenExit(path), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(path);
}

}  // namespace
