// Uniform data transfer: clipboard formats, the format and medium descriptions, the
// data object interface that the clipboard and drag and drop exchange, the data source
// that renders its formats on demand (delayed rendering), and the wrapper through which
// a receiver reads a data object.
//
// Media hold real values: global memory is a byte string, GDI media are the bitmap or
// palette objects themselves, a metafile picture is a recording context (CMetaFileDC)
// that plays back onto any other context.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/gdi/gdi_objects.h"

class CMetaFileDC;

using CLIPFORMAT = UINT;

// Standard clipboard formats.
inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr CLIPFORMAT CF_BITMAP = 2;
inline constexpr CLIPFORMAT CF_METAFILEPICT = 3;
inline constexpr CLIPFORMAT CF_PALETTE = 9;

// The number of a named clipboard format (0xC000 and up), the same number for the same
// name (compared without regard to case) for the life of the process; 0 for an empty name.
CLIPFORMAT RegisterClipboardFormat(std::string_view name);
// "CF_TEXT", "CF_BITMAP", "CF_METAFILEPICT", "CF_PALETTE", ... for the standard formats,
// the registered name for registered ones, "" for an unknown number.
std::string GetClipboardFormatName(CLIPFORMAT format);

// The format in which the control's persistent properties travel (their text form).
CLIPFORMAT PersistPropsetFormat();

// Storage media.
enum : DWORD {
    TYMED_NULL = 0,
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
};

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;
inline constexpr int MM_ANISOTROPIC = 8;

inline constexpr HRESULT CLIPBRD_E_CANT_OPEN = MakeHresult(0x800401D0u);
inline constexpr HRESULT CLIPBRD_E_CANT_EMPTY = MakeHresult(0x800401D1u);

struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    // The request names a target device (a printer to render for); the device itself
    // does not travel on this platform.
    bool ptd = false;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;  // the media the caller accepts (a set of TYMED_ bits)
};

// A metafile picture: the recording and its intended size (MM_ANISOTROPIC, HIMETRIC).
struct METAFILEPICT {
    int mm = MM_ANISOTROPIC;
    int xExt = 0;
    int yExt = 0;
    std::shared_ptr<const CMetaFileDC> hMF;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    std::string hGlobal;            // TYMED_HGLOBAL: the bytes of the memory block
    HGDIOBJ hBitmap;                // TYMED_GDI: a CBitmap or a CPalette
    METAFILEPICT hMetaFilePict;     // TYMED_MFPICT
    bool hasReleaseObject = false;  // pUnkForRelease: someone else owns the content
};

// ReleaseStgMedium: drops the medium's content.
void ReleaseStgMedium(STGMEDIUM& medium);

inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IDataObject : public IUnknown {
public:
    static constexpr IID kIid = IID_IDataObject;
    // Renders format into medium (S_OK), or DV_E_FORMATETC / DV_E_TYMED / E_FAIL.
    virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) = 0;
    // S_OK when GetData would offer the format in one of the requested media.
    virtual HRESULT QueryGetData(const FORMATETC& format) = 0;
    // Takes data from the caller; release: the object owns medium afterwards and
    // releases it. DV_E_FORMATETC for a format it does not accept.
    virtual HRESULT SetData(const FORMATETC& format, STGMEDIUM& medium, BOOL release) = 0;
    // The formats of one direction (DATADIR_GET or DATADIR_SET), in order.
    virtual std::vector<FORMATETC> EnumFormatEtc(DWORD direction) = 0;
};

// COleDataSource: a data object whose formats are offered first and rendered when a
// reader asks (DelayRenderData), or cached with their data (CacheGlobalData). Derived
// classes render in OnRenderGlobalData (global memory) and OnRenderData (any medium) and
// accept data in OnSetData for the formats declared with DelaySetData.
class COleDataSource : public CComObject<IDataObject> {
public:
    COleDataSource();
    ~COleDataSource() override;

    // Offers format, rendered on demand. format describes the media (default:
    // TYMED_HGLOBAL, content aspect).
    void DelayRenderData(CLIPFORMAT cf, const FORMATETC* format = nullptr);
    // Accepts format through SetData.
    void DelaySetData(CLIPFORMAT cf, const FORMATETC* format = nullptr);
    // Offers cf with these bytes, rendered already.
    void CacheGlobalData(CLIPFORMAT cf, std::string bytes);
    // Forgets every format.
    void Empty();

    HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override;
    HRESULT QueryGetData(const FORMATETC& format) override;
    HRESULT SetData(const FORMATETC& format, STGMEDIUM& medium, BOOL release) override;
    std::vector<FORMATETC> EnumFormatEtc(DWORD direction) override;

protected:
    // Fills bytes for format (TYMED_HGLOBAL); false when it cannot. The base renders nothing.
    virtual bool OnRenderGlobalData(const FORMATETC& format, std::string& bytes);
    // Fills medium for format; false when it cannot. The base renders global memory
    // through OnRenderGlobalData.
    virtual bool OnRenderData(const FORMATETC& format, STGMEDIUM& medium);
    // Takes medium for format; false when it does not. The base takes nothing.
    virtual bool OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release);

private:
    struct Entry {
        FORMATETC format;
        bool cached = false;
        std::string bytes;  // cached global data
    };
    const Entry* FindGet(const FORMATETC& format) const;

    std::vector<Entry> getFormats;
    std::vector<FORMATETC> setFormats;
};

// COleDataObject: how a receiver (a paste, a drop) reads a data object.
class COleDataObject {
public:
    COleDataObject() = default;
    explicit COleDataObject(IDataObject* object) : object(object) {}

    void Attach(IDataObject* o) { object = ComPtr<IDataObject>(o); }
    IDataObject* GetIDataObject() const { return object.Get(); }
    // The object offers cf in global memory.
    bool IsDataAvailable(CLIPFORMAT cf) const;
    // The bytes of cf in global memory; false when the object has none.
    bool GetGlobalData(CLIPFORMAT cf, std::string& bytes) const;

private:
    ComPtr<IDataObject> object;
};
