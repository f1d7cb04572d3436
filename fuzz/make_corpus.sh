#!/usr/bin/env bash
# Writes the seed corpora under fuzz/corpus/ from the committed fixtures and samples:
# every MapInfo table and AtlasGIS file set packed as one input (fuzz/packed_files.h),
# the interchange files (.mif with its .mid),
# views and seamless tables over them, the DXF fixtures, property bags saved by the
# tintara command in both forms, command lines, drawings with property bags to paint,
# and sessions of automation calls.
# Run from the source tree after a default build: fuzz/make_corpus.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tintara=build/default/hosts/cli/tintara
out=fuzz/corpus
rm -rf "$out"
mkdir -p "$out"/{fuzz_map_file,fuzz_tab_header,fuzz_atlas_file,fuzz_dxf,fuzz_user_data_text,fuzz_mapinfo_set,fuzz_atlas_set,fuzz_dxf_paint,fuzz_property_bag,fuzz_render_options,fuzz_paint_vector,fuzz_mif,fuzz_dispatch}

# pack OUT NAME=FILE... : one packed input.
pack() {
  local target=$1; shift
  : > "$target"
  for member in "$@"; do
    printf '@@FILE:%s\n' "${member%%=*}" >> "$target"
    if [[ "${member#*=}" == text:* ]]; then printf '%b' "${member#*=text:}" >> "$target"; else cat "${member#*=}" >> "$target"; fi
  done
}

gdal=tests/fixtures/mapinfo/gdal
for t in points lines polygons utm grid styled neutral typed; do
  members=()
  for ext in tab map dat id; do [ -f "$gdal/$t.$ext" ] && members+=("t.$ext=$gdal/$t.$ext"); done
  pack "$out/fuzz_mapinfo_set/$t" "${members[@]}"
done
# Seeds with the table after the view: the first .tab member is the one opened.
pack "$out/fuzz_mapinfo_set/view" \
  "v.tab=text:!Table\n!Version 100\nOpen Table \"shapes\" Hide\nOpen Table \"names\" As L Hide\nCreate View v As\nSelect * From shapes, L\nWhere shapes.rank = L.rank\n" \
  "shapes.tab=$gdal/points.tab" "shapes.map=$gdal/points.map" "shapes.dat=$gdal/points.dat" "shapes.id=$gdal/points.id" \
  "names.tab=$gdal/points.tab" \
  "names.dat=$gdal/points.dat"
# A seamless table: its records name the component tables (one in a sub-folder, one
# itself).
seamless_dat() {
  python3 - "$@" <<'PY'
import struct, sys
rows = sys.argv[1:]
fields = [(b"TABLE", 64), (b"DESCRIPTION", 10)]
rec = 1 + sum(w for _, w in fields)
head = struct.pack("<BBBBIHH20x", 3, 120, 1, 1, len(rows), 32 + 32 * len(fields) + 1, rec)
for name, width in fields:
    head += name.ljust(11, b"\0") + b"C" + b"\0" * 4 + bytes([width]) + b"\0" * 15
head += b"\r"
for r in rows:
    head += b" " + r.encode().ljust(64, b"\0") + b"part".ljust(10, b"\0")
sys.stdout.buffer.write(head + b"\x1a")
PY
}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
seamless_dat "lines.tab" "sub/polygons.tab" "all.tab" "./lines.tab" > "$tmp/all.dat"
pack "$out/fuzz_mapinfo_set/seamless" \
  "all.tab=text:!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  Type NATIVE Charset \"WindowsLatin1\"\n  Fields 2\n    Table Char (64) ;\n    Description Char (10) ;\nbegin_metadata\n\"\\\\IsSeamless\" = \"TRUE\"\nend_metadata\n" \
  "all.dat=$tmp/all.dat" \
  "lines.tab=$gdal/lines.tab" "lines.map=$gdal/lines.map" "lines.dat=$gdal/lines.dat" "lines.id=$gdal/lines.id" \
  "sub/polygons.tab=$gdal/polygons.tab" "sub/polygons.map=$gdal/polygons.map" "sub/polygons.dat=$gdal/polygons.dat"
pack "$out/fuzz_mapinfo_set/world" "t.tab=samples/world.tab" "t.map=samples/world.map" "t.dat=samples/world.dat" "t.id=samples/world.id"
# Interchange files: each .mif with its .mid.
for f in "$gdal"/*.mif; do
  t=$(basename "$f" .mif)
  pack "$out/fuzz_mif/$t" "t.mif=$f" "t.mid=$gdal/$t.mid"
done

atlas=tests/fixtures/atlasgis
for s in states counties world unknown_kind; do
  members=()
  for ext in agf aif lay; do [ -f "$atlas/$s.$ext" ] && members+=("s.$ext=$atlas/$s.$ext"); done
  pack "$out/fuzz_atlas_set/$s" "${members[@]}"
done

for d in tests/fixtures/autocad/*.dxf; do
  cp "$d" "$out/fuzz_dxf_paint/$(basename "$d" .dxf)"
done

# Property bags: saved by the command (text), then converted to the stream form.
"$tintara" render samples/world.tab --data samples/world-pop.tsv --bins 5 --bin-algorithm equal-count \
  --color-algorithm reds --back-color '#3366CC' --keep-aspect --center 10,20 --scale 2 --size 64x48 \
  -o "$tmp/w.png" --save-properties "$out/fuzz_property_bag/world.txt"
"$tintara" render tests/fixtures/autocad/states-r12.dxf --type AutoCAD --data tests/fixtures/autocad/states-values.tsv \
  --bins 3 --reverse --size 64x48 -o "$tmp/s.png" --save-properties "$out/fuzz_property_bag/states.txt"
cat > "$tmp/blob.cpp" <<'CPP'
#include <fstream>
#include <iterator>
#include "platform/olectl/property_bag.h"
int main(int, char** argv)
{
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto blob = CPropertyBag::FromText(text).ToBlob();
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
}
CPP
g++ -std=c++20 -I. "$tmp/blob.cpp" build/default/platform/olectl/libtintara_olectl.a build/default/platform/com/libtintara_com.a -o "$tmp/blob"
for f in world states; do "$tmp/blob" "$out/fuzz_property_bag/$f.txt" "$out/fuzz_property_bag/$f.stream"; done

# Command lines: arguments separated by NUL bytes.
i=0
while IFS= read -r line; do
  i=$((i + 1))
  printf '%s' "$line" | tr ' ' '\0' > "$out/fuzz_render_options/args$i"
done <<'ARGS'
w.tab -o a.png
--type AutoCAD d.dxf --data d.tsv --bins 7 --bin-algorithm equal-count --color-algorithm caBlues --reverse -o x.svg
--properties in.form --set ZoomAmount=3 --keep-aspect --back-color #336699 --scale 1.5 --center -10.5,20 --size 320x200 --save-properties out.form --output=x.pdf
--help
-- --odd-name.tab -o b.PNG
ARGS

pack "$out/fuzz_paint_vector/states" "p.txt=$out/fuzz_property_bag/states.txt" "d.dxf=tests/fixtures/autocad/states-r12.dxf"
pack "$out/fuzz_paint_vector/entities" "d.dxf=tests/fixtures/autocad/entities-r2000.dxf"
pack "$out/fuzz_paint_vector/sample" "p.txt=$out/fuzz_property_bag/world.txt" "d.dxf=tests/fixtures/autocad/sample-r12.dxf"
# The targets of one file against fixed siblings.
for f in tests/fixtures/mapinfo/gdal/*.map samples/world.map; do cp "$f" "$out/fuzz_map_file/$(basename "$f" .map)"; done
for f in tests/fixtures/mapinfo/gdal/*.tab samples/world.tab; do cp "$f" "$out/fuzz_tab_header/$(basename "$f" .tab)"; done
for f in tests/fixtures/atlasgis/*.agf; do cp "$f" "$out/fuzz_atlas_file/$(basename "$f" .agf)"; done
cp "$out"/fuzz_dxf_paint/* "$out/fuzz_dxf/"
for f in samples/*.tsv tests/fixtures/autocad/*.tsv; do cp "$f" "$out/fuzz_user_data_text/$(basename "$f" .tsv)"; done
# Sessions of automation calls (fuzz/dispatch_script.h).
python3 fuzz/dispatch_seeds.py "$out/fuzz_dispatch"
echo "corpus: $(find "$out" -type f | wc -l) seeds in $out"
