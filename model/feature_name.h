// The name of a feature, one pointer wide. Names made while a reader's arena is open on
// the thread (model/vertex_store.h) are kept in its blocks of characters, many names to
// a block, and counted there like vertices: a copy shares them, and the last holder of a
// block frees it. Other names get a small heap block of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class CFeatureName {
public:
    CFeatureName() = default;
    CFeatureName(std::string_view text) { Assign(text); }
    CFeatureName(const std::string& text) : CFeatureName(std::string_view(text)) {}
    CFeatureName(const char* text) : CFeatureName(std::string_view(text)) {}
    CFeatureName(const CFeatureName& o);
    CFeatureName(CFeatureName&& o) noexcept : data_(o.data_) { o.data_ = 0; }
    CFeatureName& operator=(const CFeatureName& o);
    CFeatureName& operator=(CFeatureName&& o) noexcept;
    CFeatureName& operator=(std::string_view text)
    {
        CFeatureName made(text);
        return *this = std::move(made);
    }
    CFeatureName& operator=(const std::string& text) { return *this = std::string_view(text); }
    CFeatureName& operator=(const char* text) { return *this = std::string_view(text); }
    ~CFeatureName() { Release(); }

    std::string_view View() const noexcept
    {
        if (data_ == 0)
            return {};
        const auto* record = reinterpret_cast<const std::uint32_t*>(data_ & ~kOwnBit);
        return {reinterpret_cast<const char*>(record + 1), record[0]};
    }
    operator std::string_view() const noexcept { return View(); }
    std::string Str() const { return std::string(View()); }
    bool empty() const noexcept { return data_ == 0; }
    std::size_t size() const noexcept { return View().size(); }
    void clear() noexcept
    {
        Release();
        data_ = 0;
    }

    friend bool operator==(const CFeatureName& a, std::string_view b) noexcept { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const CFeatureName& name);

private:
    // data_: 0 for an empty name, else the address of the record (a 32-bit length, then
    // the characters) with kOwnBit set when the record is a heap block of its own
    // rather than part of a block of names.
    static constexpr std::uintptr_t kOwnBit = 1;

    void Assign(std::string_view text);
    void Release() noexcept;

    std::uintptr_t data_ = 0;
};
