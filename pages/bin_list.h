// CBinListBox: the bins page's two-column list of the control's bins. Each row shows a
// bin's Value as text and a swatch of its Color; a header (CBinListHeader, ID 222) with
// "Value" and "Color" lies over the top row, so the top row never shows a bin. Rows
// refer to the control's bins by position and are drawn from the bins as they are at
// paint time; a row whose bin no longer exists draws nothing.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <vector>

#include "platform/gdi/gdi_objects.h"

class CBinRecord;

class CBinListHeader : public QWidget {
    Q_OBJECT
public:
    explicit CBinListHeader(QAbstractScrollArea* list);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CBinListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CBinListBox(QWidget* parent = nullptr);

    // The bins the rows refer to (not owned; null: none).
    void SetBins(const std::vector<CBinRecord>* bins) { this->bins = bins; }
    const std::vector<CBinRecord>* Bins() const { return bins; }
    // The palette the swatches are translated through; null: the default palette.
    void SetPalette(HPALETTE palette) { this->palette = std::move(palette); }
    const HPALETTE& Palette() const { return palette; }

    // Deletes all rows and adds the empty header row.
    void Reset();
    // Adds a row for the bin at index of the bins.
    void AddBin(int index);
    // The bin of a row, or null for the header row and rows whose bin is gone.
    const CBinRecord* BinOfRow(int row) const;
    // The index of the first visible row.
    int TopIndex() const;
    // A bin's Value as the list shows it.
    static QString ValueText(const CBinRecord& bin);
    // A bin's Color through palette.
    QColor SwatchColor(const CBinRecord& bin) const;

    CBinListHeader* Header() const { return header; }
    int RowHeight() const;

private:
    const std::vector<CBinRecord>* bins = nullptr;
    HPALETTE palette;
    CBinListHeader* header;
};
