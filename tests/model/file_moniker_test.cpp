/*
 * Checks a moniker that stands for a file path and the read-only stream it opens. The helpers
 * write a temporary file, wrap its path in a moniker and bind that to a stream, and the tests then
 * compare result codes, output pointers and bytes. Output pointers are often preset to something
 * non-null, so that a failing call is seen to clear them. Names returned by the calls belong to
 * the caller and are released with CoTaskMemFree.
 */
#include "model/file_moniker.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace {

// A file with known bytes, removed at the end of the test.
class TempFile {
public:
    // The process id keeps test programs running side by side apart. Two objects alive in one
    // process need different names, or they would share a file.
    explicit TempFile(const std::string& contents, const std::string& name = "moniker_test.bin")
        : path(std::filesystem::temp_directory_path() / ("tintara_" + std::to_string(::getpid()) + "_" + name))
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path, std::ios::binary) << contents;
    }
    ~TempFile() { std::filesystem::remove(path); }
    std::string Path() const { return path.string(); }
    std::wstring Wide() const { return AnsiToWide(path.string()); }

private:
    std::filesystem::path path;
};

// Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
// one. After a failure the caller gets whatever pointer the call left.
ComPtr<IMoniker> MonikerFor(const std::wstring& path)
{
    ComPtr<IMoniker> m;
    EXPECT_EQ(MakeFileMoniker(nullptr, path.c_str(), m.ReleaseAndGetAddressOf()), S_OK);
    return m;
}

// The temporary moniker is released at the end of the binding statement, so the returned stream
// has to live without it.
ComPtr<IStream> StreamFor(const std::wstring& path)
{
    ComPtr<IStream> s;
    const HRESULT hr = MonikerFor(path)->BindToStorage(nullptr, nullptr, IID_IStream, s.ReleaseAndGetVoidAddress());
    EXPECT_EQ(hr, S_OK);
    return s;
}

TEST(FileMoniker, DisplayNameIsThePath)
{
    // A Unix path, a Windows path with a non-ASCII letter and an empty one: the name must come
    // back unchanged, with no separators converted.
    const std::wstring paths[] = {L"/data/states.tab", L"C:\\Maps\\W\u00F6rld.TAB", L""};
    for (const std::wstring& p : paths) {
        const ComPtr<IMoniker> m = MonikerFor(p);
        ComPtr<IBindCtx> bc;
        ASSERT_EQ(CreateBindCtx(0, bc.ReleaseAndGetAddressOf()), S_OK);
        OLECHAR* name = nullptr;
        ASSERT_EQ(m->GetDisplayName(bc.Get(), nullptr, &name), S_OK);
        EXPECT_EQ(std::wstring(name), p);
        CoTaskMemFree(name);
        // Starts at a different value, so the comparison below shows that the call wrote to it.
        DWORD kind = MKSYS_NONE;
        EXPECT_EQ(m->IsSystemMoniker(&kind), S_OK);
        EXPECT_EQ(kind, MKSYS_FILEMONIKER);
    }
    std::string resolved;
    EXPECT_EQ(ResolveFilePath("/maps/a b.TAB", resolved), S_OK);
    EXPECT_EQ(resolved, "/maps/a b.TAB");
}

// Works on a raw pointer so the counts are visible: 1 after creation, 2 after AddRef, 1 after
// Release. Successful queries add a reference that is released at once, so the last Release must
// reach 0.
TEST(FileMoniker, ReferenceCountingAndInterfaces)
{
    IMoniker* raw = nullptr;
    ASSERT_EQ(MakeFileMoniker(nullptr, L"x", &raw), S_OK);
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);

    void* p = nullptr;
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_NE(p, nullptr);
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(raw->QueryInterface(IID_IMoniker, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    for (const IID& other : {IID_IStream, IID_IPersistStream, IID_IPersist, IID_IBindCtx}) {
        // Preset to a live pointer, since a refused query has to set the output to null as well as
        // return E_NOINTERFACE.
        p = raw;
        EXPECT_EQ(raw->QueryInterface(other, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(raw->Release(), 0u);
}

// Many arguments are null and the outputs start unset: the methods are expected to answer
// E_NOTIMPL without needing them.
TEST(FileMoniker, EveryOtherMethodIsNotImplemented)
{
    const ComPtr<IMoniker> m = MonikerFor(L"x");
    IMoniker* o = nullptr;
    IUnknown* u = nullptr;
    void* v = nullptr;
    CLSID clsid;
    ULARGE_INTEGER size;
    DWORD hash = 0;
    FILETIME time;
    ULONG eaten = 0;
    // The lambdas capture by reference, so the locals above must outlive the loop that runs them.
    const std::function<HRESULT()> calls[] = {
        [&] { return m->GetClassID(&clsid); },
        [&] { return m->IsDirty(); },
        [&] { return m->Load(nullptr); },
        [&] { return m->Save(nullptr, TRUE); },
        [&] { return m->GetSizeMax(&size); },
        [&] { return m->BindToObject(nullptr, nullptr, IID_IUnknown, &v); },
        [&] { return m->Reduce(nullptr, 0, &o, &o); },
        [&] { return m->ComposeWith(nullptr, FALSE, &o); },
        [&] { return m->Enum(TRUE, &u); },
        [&] { return m->IsEqual(m.Get()); },
        [&] { return m->Hash(&hash); },
        [&] { return m->IsRunning(nullptr, nullptr, nullptr); },
        [&] { return m->GetTimeOfLastChange(nullptr, nullptr, &time); },
        [&] { return m->Inverse(&o); },
        [&] { return m->CommonPrefixWith(nullptr, &o); },
        [&] { return m->RelativePathTo(nullptr, &o); },
        [&] { return m->ParseDisplayName(nullptr, nullptr, L"y", &eaten, &o); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), E_NOTIMPL);
}

TEST(FileMoniker, BindToStorageOpensOnlyStreamsOfExistingFiles)
{
    const TempFile file("abc");
    // The variable's own address serves as a non-null marker that a failed bind must overwrite.
    void* p = &p;
    EXPECT_EQ(MonikerFor(file.Wide())->BindToStorage(nullptr, nullptr, IID_IMoniker, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    // Three paths that give no stream: a file that does not exist, an empty path, and a directory,
    // which exists but is no file.
    const std::wstring missing[] = {file.Wide() + L".missing", L"",
                                    AnsiToWide(std::filesystem::temp_directory_path().string())};
    for (const std::wstring& path : missing) {
        p = &p;
        EXPECT_EQ(MonikerFor(path)->BindToStorage(nullptr, nullptr, IID_IStream, &p), E_FAIL);
        EXPECT_EQ(p, nullptr);
    }

    ComPtr<IStream> s;
    ASSERT_EQ(OpenFileStream(file.Path(), s.ReleaseAndGetAddressOf()), S_OK);
    char buf[8] = {};
    ULONG read = 0;
    EXPECT_EQ(s->Read(buf, 8, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::string(buf, read), "abc");
    // The pointer still holds the first stream here. ReleaseAndGetAddressOf drops it before the
    // call, so after the failure it must be null.
    EXPECT_EQ(OpenFileStream(file.Path() + "x", s.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(s, nullptr);
}

TEST(FileStream, ReadAndSeek)
{
    const TempFile file("0123456789");
    const ComPtr<IStream> s = StreamFor(file.Wide());
    char buf[16];
    ULONG read = 99;
    // Both the buffer and the count are required; leaving out either one gives an error code.
    EXPECT_EQ(s->Read(nullptr, 4, &read), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Read(buf, 4, nullptr), STG_E_INVALIDPOINTER);

    struct Case {
        std::int64_t offset;
        DWORD origin;
        HRESULT hr;
        std::uint64_t position;
    };
    // The cases run in order on one stream of ten bytes, so each starts where the one before left
    // it: 4, then 4 + 2 = 6, then 10 - 3 = 7. The unknown origin and the negative target fail, and
    // seeking to 20, past the end, is allowed.
    const Case seeks[] = {
        {4, STREAM_SEEK_SET, S_OK, 4},
        {2, STREAM_SEEK_CUR, S_OK, 6},
        {-3, STREAM_SEEK_END, S_OK, 7},
        {0, 3, STG_E_INVALIDFUNCTION, 7},
        {-1, STREAM_SEEK_SET, STG_E_SEEKERROR, 7},
        {20, STREAM_SEEK_SET, S_OK, 20},
    };
    std::uint64_t expectedPosition = 0;
    for (const Case& c : seeks) {
        ULARGE_INTEGER pos;
        pos.QuadPart = 12345;
        EXPECT_EQ(s->Seek(LARGE_INTEGER{c.offset}, c.origin, &pos), c.hr) << c.offset << " from " << c.origin;
        // A failed seek has no position to compare, so only its result code is checked.
        if (c.hr == S_OK) {
            EXPECT_EQ(pos.QuadPart, c.position);
            EXPECT_EQ(pos.HighPart(), 0u);
        }
        expectedPosition = c.position;
    }
    EXPECT_EQ(expectedPosition, 20u);
    // Past the end: S_OK with nothing read.
    EXPECT_EQ(s->Read(buf, 4, &read), S_OK);
    EXPECT_EQ(read, 0u);
    // The new position may be left out. From 8 a request for 16 bytes gets the last two, still
    // with S_OK, so callers must go by the count.
    EXPECT_EQ(s->Seek(LARGE_INTEGER{8}, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Read(buf, 16, &read), S_OK);
    EXPECT_EQ(std::string(buf, read), "89");
}

TEST(FileStream, StatFillsOnlyTheName)
{
    const TempFile file("x");
    const ComPtr<IStream> s = StreamFor(file.Wide());
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.pwcsName, nullptr);
    // With STATFLAG_NONAME there is nothing to fill in, so a null structure is accepted; with the
    // default flag it is an error.
    EXPECT_EQ(s->Stat(nullptr, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(s->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
    ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::wstring(st.pwcsName), file.Wide());
    // The file holds one byte, yet the size stays 0: callers cannot learn the length from Stat.
    EXPECT_EQ(st.cbSize.QuadPart, 0u);
    CoTaskMemFree(st.pwcsName);
}

TEST(FileStream, WritingAndTheRestAreNotImplemented)
{
    const TempFile file("x");
    const ComPtr<IStream> s = StreamFor(file.Wide());
    ULONG n = 0;
    ULARGE_INTEGER u;
    // Holds the stream's own address without a reference, as a marker that Clone must replace with
    // null even though it is not implemented.
    IStream* clone = s.Get();
    const std::function<HRESULT()> calls[] = {
        [&] { return s->Write("a", 1, &n); },
        [&] { return s->SetSize(u); },
        [&] { return s->CopyTo(nullptr, u, &u, &u); },
        [&] { return s->Commit(0); },
        [&] { return s->Revert(); },
        [&] { return s->LockRegion(u, u, 0); },
        [&] { return s->UnlockRegion(u, u, 0); },
        [&] { return s->Clone(&clone); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    std::ifstream in(file.Path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x") << "the file is never written";
}

}  // namespace
