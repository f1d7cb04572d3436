/*
 * Builds the map page as one string: the head, a config object and the script that acts on it.
 * PageHtml writes the config from the facts, splices in the grid's JSON and escapes each piece for
 * the place it lands in. In the browser the script chooses a coordinate system from the grid, adds
 * the tile layer, sets the view, and then adds the legend and the click handling where the config
 * asks for them.
 */
#include "hosts/cli/serve_page.h"

#include "hosts/cli/json.h"

namespace tintara::cli {

namespace {

// Works in a single pass over the input, so the '&' of an entity just written is not escaped
// again. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// JSON inside a script element: '<' only occurs within strings there, and as \u003c it
// cannot end the element.
std::string ScriptSafe(const std::string& json)
{
    std::string out;
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// Expects a global config and Leaflet's L to exist already. For a grid of its own, zoom 0 pixels
// are (longitude - ox) / r: with 1000 units per degree, no displacement, origin -180000 and
// resolution 500, r is 0.5 and ox is -180, so longitude -170 falls on pixel 20, and on 40 at zoom
// 1. A click goes back to data units as -170000, rounded and clamped to 32 bits. The view comes
// from the address first, then the bounds, the grid's square and the whole world. Names from the
// data are set with textContent, so they never act as markup.
constexpr const char* kScript = R"JS(
(function () {
  'use strict';
  var g = config.grid;
  var crs;
  // Degrees of longitude and latitude from data units and back (the grid's units per
  // degree along each axis and the units of degree 0); other grids are in data units.
  var geographic = g.crs === 'EPSG:4326';
  var kx = geographic ? g.unitsPerDegree : 1;
  var ky = geographic && g.unitsPerDegreeY ? g.unitsPerDegreeY : kx;
  var dx = geographic && g.displacement ? g.displacement[0] : 0;
  var dy = geographic && g.displacement ? g.displacement[1] : 0;
  if (g.crs === 'EPSG:3857') {
    crs = L.CRS.EPSG3857;
  } else if (geographic && g.tileSize === 256) {
    crs = L.CRS.EPSG4326;
  } else {
    // Grid pixels at zoom 0, from the grid's top-left corner; each zoom doubles them.
    var r = g.resolutions[0] / kx;
    var ox = (g.origin[0] - dx) / kx, oy = (g.origin[1] - dy) / ky;
    crs = L.extend({}, g.crs === 'EPSG:4326' ? L.CRS.EPSG4326 : L.CRS.Simple, {
      transformation: new L.Transformation(1 / r, -ox / r, -1 / r, oy / r),
      scale: function (zoom) { return Math.pow(2, zoom); },
      zoom: function (scale) { return Math.log(scale) / Math.LN2; }
    });
  }
  var map = L.map('map', {crs: crs, minZoom: config.minZoom, maxZoom: config.maxZoom});
  var options = {tileSize: g.tileSize || 256, minZoom: config.minZoom, maxZoom: config.maxZoom, noWrap: true};
  if (g.crs !== 'EPSG:3857') {
    var side = g.resolutions[0] * (g.tileSize || 256) / kx;
    var west = (g.origin[0] - dx) / kx, north = (g.origin[1] - dy) / ky;
    options.bounds = L.latLngBounds([north - side * g.rows0, west], [north, west + side * g.columns0]);
  }
  var tiles = L.tileLayer('/tiles/{z}/{x}/{y}.png', options).addTo(map);

  var params = new URLSearchParams(window.location.search);
  var numbers = function (name) {
    var v = params.get(name);
    return v ? v.split(',').map(Number) : null;
  };
  var view = numbers('view');
  if (view && view.length === 3 && view.every(isFinite)) {
    map.setView([view[0], view[1]], view[2]);
  } else if (config.bounds) {
    var b = config.bounds;
    map.fitBounds([[b[1], b[0]], [b[3], b[2]]]);
  } else if (options.bounds) {
    // No bounds (an MBTiles file of projected data): the grid's own square.
    map.fitBounds(options.bounds);
  } else {
    map.fitWorld();
  }

  if (config.legend) {
    var legend = L.control({position: 'bottomright'});
    legend.onAdd = function () {
      var div = L.DomUtil.create('div', 'legend');
      var img = L.DomUtil.create('img', '', div);
      img.src = '/legend.png';
      img.alt = 'Legend';
      return div;
    };
    legend.addTo(map);
  }

  var clampInt = function (v) { return Math.max(-2147483648, Math.min(2147483647, Math.round(v))); };
  var pick = function (latlng) {
    var x = clampInt(latlng.lng * kx + dx), y = clampInt(latlng.lat * ky + dy);
    return fetch('/pick?x=' + x + '&y=' + y + '&z=' + Math.round(map.getZoom()))
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        var box = document.createElement('div');
        box.className = 'picked';
        if (!answer.features.length) box.textContent = 'Nothing here';
        answer.features.forEach(function (f) {
          var line = document.createElement('div');
          var name = document.createElement('b');
          name.textContent = f.name + (f.alias ? ' (' + f.alias + ')' : '');
          line.appendChild(name);
          var rest = ' ' + f.layer + (f.value !== null ? ': ' + f.value : ': no data');
          if (f.color) {
            var swatch = document.createElement('span');
            swatch.className = 'swatch';
            swatch.style.background = f.color;
            line.appendChild(document.createTextNode(' '));
            line.appendChild(swatch);
          }
          line.appendChild(document.createTextNode(rest));
          box.appendChild(line);
        });
        L.popup().setLatLng(latlng).setContent(box).openOn(map);
        document.body.setAttribute('data-picked', answer.features.map(function (f) { return f.name; }).join('\n'));
      });
  };
  if (config.pick) map.on('click', function (e) { pick(e.latlng); });

  var click = numbers('click');
  if (config.pick && click && click.length === 2 && click.every(isFinite)) {
    tiles.once('load', function () { pick(L.latLng(click[0], click[1])); });
  }
})();
)JS";

}  // namespace

// The caller must pass a gridJson that is itself valid JSON, because it is pasted into the config
// without being parsed.
std::string PageHtml(const PageFacts& facts)
{
    JsonWriter config;
    config.BeginObject();
    config.Key("title").String(facts.title);
    // The null written for this key only holds the place until the text is finished.
    config.Key("grid");
    // The grid's JSON as GridJson wrote it goes in as it is.
    config.Null();
    config.Key("minZoom").Int(facts.minZoom);
    config.Key("maxZoom").Int(facts.maxZoom);
    // The key is written in either case. With null the script fits the grid's own square, or the
    // whole world for web tiles.
    config.Key("bounds");
    if (facts.hasBounds) {
        config.BeginArray();
        for (const double v : facts.bounds)
            config.Double(v);
        config.EndArray();
    } else {
        config.Null();
    }
    config.Key("legend").Bool(facts.hasLegend);
    config.Key("pick").Bool(facts.canPick);
    config.EndObject();
    std::string json = config.TakeText();
    // This must match the writer's output to the letter, without a space after the colon, or find
    // returns npos and replace throws. The first match is the right one although the title comes
    // earlier, since quotes inside a JSON string are escaped.
    const std::string placeholder = "\"grid\":null";
    json.replace(json.find(placeholder), placeholder.size(), "\"grid\":" + facts.gridJson);

    // The order matters, as the browser runs scripts while it reads the page: Leaflet first, then
    // the map's div, then config, then the script that uses all three. The title is escaped as
    // HTML in the head and as JSON in the config. The style gives html and body a full height too,
    // because the map's 100% is taken from its parents and would otherwise come to nothing.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           HtmlEscaped(facts.title) +
           "</title>\n<link rel=\"stylesheet\" href=\"/leaflet/leaflet.css\">\n"
           "<script src=\"/leaflet/leaflet.js\"></script>\n<style>\n"
           "html, body, #map { margin: 0; height: 100%; }\n"
           ".legend img { display: block; border: 1px solid #888; }\n"
           ".swatch { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #555; "
           "vertical-align: middle; }\n"
           "</style>\n</head>\n<body>\n<div id=\"map\"></div>\n<script>\nvar config = " +
           ScriptSafe(json) + ";\n" + kScript + "</script>\n</body>\n</html>\n";
}

}  // namespace tintara::cli
