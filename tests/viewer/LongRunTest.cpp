// A host process that runs for days: viewers that come and go, in every way a
// host ends them, and the library loaded and unloaded again, leave nothing
// behind in the host's process.
#include "tests/support/ResourceCounts.h"
#include "tests/support/ViewerHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace viewer_test;

namespace {

// A file of the project's sample data, found beside the repository, or an
// empty path on a machine that has none.
fs::path SampleFile(const std::string& name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  for (fs::path dir = fs::path(self).parent_path(); dir.has_relative_path(); dir = dir.parent_path()) {
    fs::path candidate = dir / "shared" / "data" / name;
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

// A catalogue of nested objects and arrays of about the sample's size, for a
// clone that has no sample data beside it.
std::string MadeCatalogue() {
  std::string json = "{\"events\": [";
  for (int i = 0; i < 6000; ++i) {
    if (i) json += ",";
    json += "{\"id\": " + std::to_string(138586341 + i) + ", \"name\": \"Event " + std::to_string(i) +
            "\", \"price\": " + std::to_string(i % 97) + ".5, \"subTopicIds\": [337184" + std::to_string(i % 10) +
            ", 337184269, 337184283], \"logo\": null, \"venue\": {\"code\": \"PLEYEL_PLEYEL\", \"seats\": " +
            std::to_string(i * 7 % 3000) + ", \"open\": true}, \"prices\": [{\"amount\": 90250, \"zone\": 304}, "
            "{\"amount\": 66500, \"zone\": 305}]}";
  }
  return json + "]}";
}

// Runs a few cycles first (the common controls, the rich edit library and the
// heaps settle then), counts, runs the rest and counts again.
struct Growth {
  ResourceCounts before, after;
};
Growth Measure(int warmUp, int cycles, const std::function<void(int)>& cycle) {
  Growth g;
  int i = 0;
  for (; i < warmUp; ++i) cycle(i);
  Pump();
  g.before = ResourceCounts::Now();
  for (; i < warmUp + cycles; ++i) cycle(i);
  Pump();
  g.after = ResourceCounts::Now();
  return g;
}

using LoadW = HWND(__stdcall*)(HWND, const wchar_t*, int);
using CloseFn = void(__stdcall*)(HWND);
using SearchW = int(__stdcall*)(HWND, const wchar_t*, int);

// A window of the host's that a viewer is opened in and that the host then
// destroys, viewer and all.
HWND ListerWindow(HWND host) {
  RECT client;
  GetClientRect(host, &client);
  return CreateWindowExW(0, L"STATIC", L"lister", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                         client.bottom, host, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class LongRunTest : public ViewerTest {};

// The counters see each kind of leak, large heap blocks included.
TEST(ResourceCounts, SeeWhatALeakLeaves) {
  // The process's first window makes objects of its own once.
  DestroyWindow(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  const ResourceCounts before = ResourceCounts::Now();
  char* block = new char[8 << 20];
  block[0] = 1;
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  HMENU menu = CreatePopupMenu();
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const ResourceCounts after = ResourceCounts::Now();
  EXPECT_GE(after.heapBytes - before.heapBytes, 8 << 20);
  EXPECT_GT(after.gdiObjects, before.gdiObjects);
  EXPECT_GT(after.menus, before.menus);
  EXPECT_GT(after.windows, before.windows);
  EXPECT_GT(after.handles, before.handles);
  CloseHandle(event);
  DestroyWindow(window);
  DestroyMenu(menu);
  DeleteObject(font);
  delete[] block;
}

TEST_F(LongRunTest, ViewerWhoseWindowTheHostDestroysWritesItsSettingsAndIsGone) {
  host.WriteSettings("font-size=16\r\n");
  fs::path file = host.WriteFile("doc.json", R"({"a": [1, 2.50, "x"], "b": {"c": null}})");
  HWND lister = ListerWindow(host.Window());
  HWND viewer = host.Load(lister, file);
  ASSERT_NE(viewer, nullptr);
  ViewerControls c(viewer);
  Wheel(viewer, 120, true);
  // A filter typed just before: its timer must not outlive the viewer.
  HWND filter = FindChild(c.tabs, 1000);
  if (filter) SetWindowTextW(filter, L"1");
  DestroyWindow(lister);
  Pump(300);
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_FALSE(IsWindow(c.grid));
  EXPECT_EQ(host.Setting("font-size"), "17") << "its changes are written back, with no question asked";

  // The dead window's handle afterwards: nothing happens, nothing is written.
  host.WriteSettings("font-size=20\r\n");
  host.Close(viewer);
  EXPECT_EQ(host.Search(viewer, L"x", 1), 0);
  EXPECT_EQ(host.Setting("font-size"), "20");
}

TEST_F(LongRunTest, ViewersEndedByTheirHostWindowLeaveNothingBehind) {
  host.WriteSettings("max-file-size=0\r\n");
  const fs::path sample = SampleFile("citm_catalog.json");
  const fs::path file = sample.empty() ? host.WriteFile("citm_catalog.json", MadeCatalogue())
                                       : host.Dir() / "citm_catalog.json";
  if (!sample.empty()) fs::copy_file(sample, file);
  Growth g = Measure(3, 50, [&](int i) {
    HWND lister = ListerWindow(host.Window());
    HWND viewer = host.Load(lister, file);
    ASSERT_NE(viewer, nullptr) << "cycle " << i;
    Pump();
    DestroyWindow(lister);
    Pump();
    ASSERT_FALSE(IsWindow(viewer)) << "cycle " << i;
    host.Close(viewer);
  });
  SCOPED_TRACE("before: " + g.before.Describe() + "; after: " + g.after.Describe());
  // One leaked document of this file is megabytes; a few kilobytes are the
  // test process's own.
  EXPECT_LT(g.after.heapBytes - g.before.heapBytes, 512 * 1024);
  EXPECT_LE(g.after.menus, g.before.menus);
  EXPECT_LE(g.after.gdiObjects, g.before.gdiObjects + 2);
  EXPECT_LE(g.after.windows, g.before.windows);
}

// Hosts that open viewers from more than one thread: documents read and files
// refused (an exception each) on two threads at once, through the library's
// own thread-local storage; threads that end give back what they held there.
TEST_F(LongRunTest, TwoThreadsLoadingAtOnceLeaveNothingBehind) {
  struct Work {
    LoadW load;
    std::wstring good, refused;
    int failures = 0;
  } work{reinterpret_cast<LoadW>(GetProcAddress(host.Module(), "ListLoadW")),
         host.WriteFile("floats.json", "[1.50, 2.250, -0.0, 1e3, {\"a\": 0.10}]").wstring(),
         host.WriteFile("refused.json", "[1.5, ").wstring()};
  auto run = [](void* data) -> DWORD {
    auto* w = static_cast<Work*>(data);
    // Without a parent no window is made: the document is read, then freed.
    for (int i = 0; i < 200; ++i) {
      if (w->load(nullptr, w->good.c_str(), 0)) ++w->failures;
      if (w->load(nullptr, w->refused.c_str(), 0)) ++w->failures;
    }
    return 0;
  };
  auto round = [&] {
    Work a = work, b = work;
    HANDLE threads[2] = {CreateThread(nullptr, 0, run, &a, 0, nullptr), CreateThread(nullptr, 0, run, &b, 0, nullptr)};
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    EXPECT_EQ(a.failures + b.failures, 0);
  };
  Growth g = Measure(1, 4, [&](int) { round(); });
  SCOPED_TRACE("before: " + g.before.Describe() + "; after: " + g.after.Describe());
  EXPECT_LT(g.after.heapBytes - g.before.heapBytes, 64 * 1024);
  EXPECT_LE(g.after.handles, g.before.handles + 2);
}

// Each load of the library, a viewer opened and closed, a file refused (an
// exception inside the library) and the unload.
TEST_F(LongRunTest, LoadingAndUnloadingTheLibraryLeavesNoHandles) {
  const fs::path dir = host.Dir() / "again";
  fs::create_directories(dir);
  fs::copy_file(host.Dir() / "quorvel.dll", dir / "quorvel.dll");
  const fs::path doc = host.WriteFile("doc.json", R"({"a": [1, 2, 3]})");
  const fs::path refused = host.WriteFile("refused.json", R"({"a": )");
    Growth g = Measure(3, 30, [&](int i) {
    HMODULE module = LoadLibraryW((dir / "quorvel.dll").c_str());
    ASSERT_NE(module, nullptr) << "cycle " << i;
    auto load = reinterpret_cast<LoadW>(GetProcAddress(module, "ListLoadW"));
    auto close = reinterpret_cast<CloseFn>(GetProcAddress(module, "ListCloseWindow"));
    HWND viewer = load(host.Window(), doc.wstring().c_str(), 0);
    EXPECT_NE(viewer, nullptr) << "cycle " << i;
    Pump();
    close(viewer);
    EXPECT_EQ(load(host.Window(), refused.wstring().c_str(), 0), nullptr) << "cycle " << i;
    Pump();
    EXPECT_TRUE(FreeLibrary(module)) << "cycle " << i;
  });
  SCOPED_TRACE("before: " + g.before.Describe() + "; after: " + g.after.Describe());
  // The POSIX-thread run time left two to four handles at every cycle, the
  // win32 one a semaphore for the first exception and one for the first
  // guarded static.
  EXPECT_LE(g.after.handles, g.before.handles + 2);
  EXPECT_LE(g.after.gdiObjects, g.before.gdiObjects + 2);
  EXPECT_LE(g.after.menus, g.before.menus);
}

} // namespace
