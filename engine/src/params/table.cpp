/*
 * Holds the fixed table of 80 plugin parameters, one Spec per row, and the lookups over it: the
 * whole table as a span, a row found by exact name, and the option list of a choice row. It also
 * has three fixed name lists, tested by handledByHull, easedCameraParam and refreshes. Each row
 * gives, in order, name, label, kind, group, default, hard limits, display limits, options,
 * default colour, default text, an animates flag and a hint. All names are distinct. The 16 names
 * in handledByHull are exactly the rows that readUserParams does not read, and it reads each of
 * the other 64 once, so together they cover the table.
 */
#include "ql3d/params/table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "ql/easing.hpp"

namespace ql3d::params {
namespace {

// The choice lists of easing rows name all curves, 0 "Linear" to 31.
constexpr int kEasingCurves = 32;

// Double is the only kind SubframeSource interpolates, and only when animates is true. routeRamp,
// flightHeight, sunUtcOffset, shutterAngle and motionBoost are doubles with animates false, so
// between frames they switch at frac 0.5. In every Double and Int row the default lies within the
// hard limits, and the display range lies within the hard range. Example: camZoom allows -4..8 but
// displays -3..6.
constexpr Kind kDouble = Kind::Double;
// sunMonth, sunDay and motionSamples are Int rows marked as animating. SubframeSource still
// switches them at the halfway point instead of blending them.
constexpr Kind kInt = Kind::Int;
// Bool rows store 0.0 or 1.0 as the default, with limits 0 to 1. readUserParams turns them into
// flags with a 0.5 threshold.
constexpr Kind kBool = Kind::Bool;
// Choice rows keep their selected index as the default and carry 0 for all four limits, so only
// Reader::rounded, which ignores limits, suits them. Every choice row has an options text.
constexpr Kind kChoice = Kind::Choice;
// RGBA rows, routeColour and pinColour, keep their real default in the colour column; their
// numeric default is 0.
constexpr Kind kRGBA = Kind::RGBA;
// String and FilePath rows carry their default in the text column, which is empty for the two file
// rows.
constexpr Kind kString = Kind::String;
constexpr Kind kFilePath = Kind::FilePath;
// PushButton rows have no default text, no limits and animates false. All four of them are listed
// by handledByHull.
constexpr Kind kPushButton = Kind::PushButton;
// The single Status row, info, carries a default text and is listed by handledByHull.
constexpr Kind kStatus = Kind::Status;

// clang-format off
// name, label, kind, group, default, min, max, display min, display max, options,
// default colour, default text, animates, hint
constexpr std::array<Spec, 80> kSpecs{{
        {"look", "Look", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "Hell|Nacht|Blaupause|Ton", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Farben und Licht. Ein Look ändert keine anderen Regler und keine Keyframes."},
        {"quality", "Qualität", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "Vorschau|Final", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Vorschau: 2-fache Kantenglättung, kleinere Schattenkarte, wenige Unterbilder für die Unschärfe. Final: 4-fache Kantenglättung, große Schattenkarte, volle Bewegungsunschärfe. Für den Export auf Final stellen."},
        {"motionBlur", "Bewegungsunschärfe", kBool, 0, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Weiche Bewegung wie bei einer Filmkamera: mehrere Unterbilder über den Verschluss gemittelt. Vorschau: höchstens 4 Unterbilder (bei schneller Fahrt 12), damit das Abspielen flüssig bleibt. Final: wie unter Alle Regler eingestellt."},
        {"mapSource", "Karte", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "Beispiel: Hamburg HafenCity|Eigenes 3D-Paket", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Das Beispiel liegt im Plugin. Eigene Pakete kommen aus dem Suchfenster (Ort und Route suchen) und werden mit Letzten Import laden übernommen."},
        {"mapFile", "Eigenes Paket (origin.qld)", kFilePath, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, "", false,
         "origin.qld eines Quorlam-Ortspakets wählen. Mit 3D-Ebenen (terrain.qlt, buildings3d.qld) wird es räumlich; ohne sie flach mit geschätzten Gebäudehöhen."},
        {"searchRoute", "Ort und Route suchen …", kPushButton, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Öffnet das Suchfenster Quorlam 3D: Stationen suchen, Straßenroute berechnen. Gebäude, Straßen und Gelände entlang der ganzen Strecke kommen mit. Braucht Internet; danach wird offline gerendert. Anschließend hier Letzten Import laden drücken."},
        {"searchPlace", "Nur Ort suchen …", kPushButton, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Öffnet das Suchfenster für einen einzelnen Ort (Stadt, Dorf, Adresse) ohne Route, mit Gebäuden und Gelände."},
        {"useImport", "Letzten Import laden", kPushButton, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Übernimmt den zuletzt im Suchfenster geladenen Ort oder die Route samt Straßenkarte und richtet die Kamera darauf aus."},
        {"cameraMode", "Kamera-Modus", kChoice, 0, 1.0, 0.0, 0.0, 0.0, 0.0, "Freier Orbit|Route folgen|Draufsicht → Neigung|Kino (automatisch)", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Orbit: Zoom, Neigung und Richtung frei keyframen. Route folgen: geglättete räumliche Kamerabahn statt einzelner Straßenknicke. Draufsicht → Neigung: von senkrecht oben zur eingestellten Neigung (Kamera: Enthüllung). Kino: automatische Kamerafahrt aus dem Routenfortschritt — Überblick, breite Führungsbahn mit langsamem Schwenk, stabiler Horizont und Bogen ums Ziel."},
        {"routeStations", "Stationen (Orte im Paket, mit Komma)", kString, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, "Jungfernstieg, Rathaus, Hauptkirche St. Katharinen", false,
         "Ortsnamen aus dem Paket oder Koordinaten als 'Breite Länge' mit Dezimalpunkt, z. B. '53.5431 9.9930'. Die Route folgt dem Straßennetz des Pakets."},
        {"routeFile", "Route aus Datei (route.qld)", kFilePath, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, "", false,
         "Straßenroute aus dem Suchfenster. Gesetzt von Letzten Import laden. Leer: Route aus den Stationen."},
        {"labelsShow", "Texte: Stationen zeigen", kBool, 0, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Glaskarten mit Text über Start, Zwischenstationen und Ziel."},
        {"labelTexts", "Texte (je Station mit |, Untertitel mit /)", kString, 0, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, "", false,
         "Eigene Texte von Start bis Ziel, z. B. 'Los geht's | Mittagspause / 12:30 | Ankunft'. Leere Einträge nehmen den Stationsnamen."},
        {"routeProgress", "Route: Fortschritt", kDouble, 0, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Der Regler zum Keyframen: linear von 0 auf 1. Die Kurve wählt man unter Route: Kurve."},
        {"routeEasing", "Route: Kurve", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "@easing", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Wie sich der Fortschritt über die Zeit verteilt: Ease In, Ease Out, Bounce und weitere. Fortschritt linear keyframen."},
        {"routeRamp", "Route: sanft anfahren und bremsen", kDouble, 0, 0.2, 0.0, 0.5, 0.0, 0.5, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Anteil der Fahrzeit zum Anfahren und ebenso zum Abbremsen: das Symbol beschleunigt weich, fährt gleichmäßig und kommt weich zum Stehen. 0 = gleiches Tempo bis zum harten Halt. Wirkt zusätzlich zur Route: Kurve."},
        {"routeSymbol", "Route: Symbol", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "GPS-Punkt|Navigationspfeil|Auto|Zug|Flugzeug", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Was am Routenkopf fährt. Pfeil, Auto, Zug und Flugzeug drehen sich in Fahrtrichtung, der GPS-Punkt zeigt sie mit einem Lichtkegel."},
        {"camZoom", "Kamera: Zoom", kDouble, 0, 1.2, -4.0, 8.0, -3.0, 6.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Logarithmisch: 0 = 1 km Abstand zum Ziel, +1 = halber Abstand, -1 = doppelter."},
        {"camPitch", "Kamera: Neigung (°)", kDouble, 0, 36.0, 5.0, 90.0, 5.0, 90.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Winkel über dem Horizont. 90° ist senkrecht von oben."},
        {"camHeading", "Kamera: Richtung (°)", kDouble, 0, -20.0, -720.0, 720.0, -180.0, 180.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Kompassrichtung des Blicks, 0° = Norden. Im Modus Route folgen relativ zur Fahrtrichtung."},
        {"camReveal", "Kamera: Enthüllung", kDouble, 0, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Draufsicht → Neigung: 0 = senkrecht von oben, 1 = eingestellte Neigung. Keyframen."},
        {"camEasing", "Kamera: Kurve", kChoice, 0, 0.0, 0.0, 0.0, 0.0, 0.0, "@easing", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Bewegung zwischen zwei Kamera-Keyframes (Zoom, Neigung, Richtung, Ziel, Blickwinkel, Rollen), wie im 2D-Plugin. Keyframes linear lassen. Linear: Resolve rechnet selbst."},
        {"sunTime", "Sonne: Uhrzeit", kDouble, 0, 16.0, 0.0, 24.0, 0.0, 24.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Ortszeit. Sonnenstand aus Datum, Uhrzeit und Paketmitte."},
        {"vignetteStrength", "Vignette: Stärke", kDouble, 0, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Dunkelt die Bildränder ab. 0 = aus. Stationstexte bleiben hell; Größe und Weichheit unter Alle Regler."},
        {"camEast", "Kamera: Ziel Ost (m)", kDouble, 1, 0.0, -50000.0, 50000.0, -3000.0, 3000.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Blickziel relativ zur Paketmitte, Meter nach Osten."},
        {"camNorth", "Kamera: Ziel Nord (m)", kDouble, 1, 0.0, -50000.0, 50000.0, -3000.0, 3000.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Blickziel relativ zur Paketmitte, Meter nach Norden."},
        {"camTargetHeight", "Kamera: Zielhöhe (m)", kDouble, 1, 0.0, -100.0, 2000.0, 0.0, 200.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Blickziel über dem Gelände."},
        {"camFov", "Kamera: Blickwinkel (°)", kDouble, 1, 40.0, 10.0, 100.0, 15.0, 90.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Senkrechter Blickwinkel. Klein wirkt wie ein Teleobjektiv, groß wie ein Weitwinkel."},
        {"camRoll", "Kamera: Rollen (°)", kDouble, 1, 0.0, -45.0, 45.0, -20.0, 20.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Kippt das Bild seitlich."},
        {"camSmoothing", "Kamera: Richtungsglättung (m)", kDouble, 1, 250.0, 0.0, 3000.0, 0.0, 1000.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Route folgen und Kino: glättet die räumliche Kamerabahn und die Fahrtrichtung. Größer = ruhigere Bögen. Mindestens 80 % des Kameraabstands, damit weite Ansichten ruhig schwenken."},
        {"camLookAhead", "Kamera: Vorausblick", kDouble, 1, 0.2, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Route folgen: Blickziel liegt so weit vor dem Kopf (Anteil des Abstands). Der Kopf sitzt dann im unteren Bildteil und man sieht, wohin es geht."},
        {"camSpeedZoom", "Kamera: Abstand nach Tempo", kDouble, 1, 0.5, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Route folgen: bei schneller Fahrt zieht die Kamera weiter weg und kommt beim Bremsen zurück. 0 = fester Abstand."},
        {"camRevealEasing", "Kamera: Enthüllungs-Kurve", kChoice, 1, 10.0, 0.0, 0.0, 0.0, 0.0, "@easing", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Bewegungskurve der Enthüllung."},
        {"routeShow", "Route: zeigen", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Route, Punkt und Ziel-Pin ein- oder ausblenden."},
        {"routeStopAtStations", "Route: an Stationen halten", kBool, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Bremst an jeder Zwischenstation bis zum Stillstand und fährt wieder an, wie ein Zug am Bahnhof oder ein Flug mit Zwischenlandung. Zeit je Abschnitt nach seiner Länge; Anfahren und Bremsen wie unter Route: sanft anfahren und bremsen."},
        {"routeCustomColour", "Route: eigene Farbe", kBool, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Sonst die Farbe des Looks."},
        {"routeColour", "Route: Farbe", kRGBA, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.1f, 0.49f, 0.96f, 1.0f}, nullptr, true,
         "Farbe der Routenlinie."},
        {"routeKind", "Route: Art", kChoice, 1, 0.0, 0.0, 0.0, 0.0, 0.0, "Straße|Zug|Flug", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Straße und Zug liegen auf dem Boden (Brücken in der Höhe). Flug: dieselbe Linie als Bogen in der Höhe, je Abschnitt zwischen zwei Stationen. Letzten Import laden stellt das selbst ein."},
        {"flightHeight", "Flug: Höhe (m)", kDouble, 1, 1500.0, 50.0, 10000.0, 100.0, 5000.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Höchster Punkt des Bogens über dem Gelände. Kurze Abschnitte bleiben niedriger (höchstens 30 % ihrer Länge)."},
        {"routeWidth", "Route: Breite (px bei 1080p)", kDouble, 1, 14.0, 2.0, 40.0, 4.0, 30.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Bildschirmbreite der Linie; bleibt beim Zoomen gleich."},
        {"routeCasing", "Route: weiße Einfassung", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Heller Rand um die Linie."},
        {"routeXray", "Route: verdeckte Teile zeigen", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Teile hinter Gebäuden bleiben schwach sichtbar."},
        {"routeDot", "Route: Symbol am Kopf", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Symbol am Ende der gezeichneten Route ein- oder ausblenden."},
        {"symbolSize", "Route: Symbolgröße (px bei 1080p)", kDouble, 1, 16.0, 4.0, 80.0, 6.0, 48.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Radius des Symbols am Routenkopf. Bleibt beim Zoomen gleich groß."},
        {"routePin", "Route: Ziel-Pin", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Markierung an der letzten Station."},
        {"labelStyle", "Texte: Stil", kChoice, 1, 0.0, 0.0, 0.0, 0.0, 0.0, "Glas hell|Glas dunkel|Schlicht", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Glas: durchscheinende Karte mit weichgezeichnetem Hintergrund und Lichtkante. Schlicht: nur Text mit Kontur."},
        {"labelFont", "Texte: Schrift", kChoice, 1, 0.0, 0.0, 0.0, 0.0, 0.0, "Inter|Source Serif|Space Grotesk|Archivo Narrow|JetBrains Mono", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Schrift der Stationstexte; alle liegen im Plugin."},
        {"labelSize", "Texte: Größe (px bei 1080p)", kDouble, 1, 30.0, 10.0, 160.0, 14.0, 72.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Titelgröße; der Untertitel ist kleiner. Bleibt beim Zoomen gleich groß."},
        {"labelReveal", "Texte: bei Ankunft einblenden", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Zwischenstationen und Ziel erscheinen, wenn die Route dort ankommt. Aus: alle von Anfang an."},
        {"pinCustomColour", "Route: eigene Pin-Farbe", kBool, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Sonst die Farbe des Looks."},
        {"pinColour", "Route: Pin-Farbe", kRGBA, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.94f, 0.27f, 0.23f, 1.0f}, nullptr, true,
         "Farbe des Ziel-Pins."},
        {"terrainShow", "Gelände: zeigen", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Aus: alles flach auf einer Ebene."},
        {"terrainExaggeration", "Gelände: Überhöhung", kDouble, 1, 1.0, 0.0, 10.0, 0.0, 5.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Vervielfacht die Geländehöhen. Gebäude bleiben maßstäblich."},
        {"buildingsShow", "Gebäude: zeigen", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"buildingHeightScale", "Gebäude: Höhenfaktor", kDouble, 1, 1.0, 0.0, 5.0, 0.0, 3.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "0 lässt die Gebäude aus dem Boden wachsen, wenn man es keyframed."},
        {"buildingProvenance", "Gebäude: Höhenherkunft einfärben", kBool, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Prüfansicht: grün gemessene Höhe, blau aus Geschossen, orange Typvorgabe, rot Annahme."},
        {"roadsShow", "Straßen: zeigen", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"roadWidth", "Straßen: Breitenfaktor", kDouble, 1, 1.0, 0.1, 5.0, 0.25, 3.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"waterShow", "Flächen: Wasser", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"parksShow", "Flächen: Parks und Grün", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"treesShow", "Flächen: Bäume", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Baumkronen in Parks und Grünflächen."},
        {"sunMode", "Licht: Sonnenstand", kChoice, 1, 0.0, 0.0, 0.0, 0.0, 0.0, "Datum und Uhrzeit|Manuell", {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Datum und Uhrzeit rechnen die echte Sonne für die Paketmitte."},
        {"sunMonth", "Licht: Monat", kInt, 1, 9.0, 1.0, 12.0, 1.0, 12.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"sunDay", "Licht: Tag", kInt, 1, 15.0, 1.0, 31.0, 1.0, 31.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"sunUtcOffset", "Licht: UTC-Versatz (h)", kDouble, 1, 2.0, -12.0, 14.0, -12.0, 14.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Zeitzone der Uhrzeit. Hamburg: 1 im Winter, 2 im Sommer."},
        {"sunAzimuth", "Licht: Sonnenrichtung (°)", kDouble, 1, 225.0, 0.0, 360.0, 0.0, 360.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Himmelsrichtung der Sonne, 180° = Süden."},
        {"sunElevation", "Licht: Sonnenhöhe (°)", kDouble, 1, 35.0, -10.0, 90.0, 0.0, 90.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"shadows", "Licht: Schatten", kBool, 1, 1.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"shadowStrength", "Licht: Schattenstärke", kDouble, 1, 0.75, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"aoStrength", "Licht: Umgebungsverdeckung", kDouble, 1, 0.6, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Dunkelt Hauswände zum Boden hin ab."},
        {"fog", "Licht: Dunst", kDouble, 1, 0.3, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Lässt die Ferne im Himmel verschwinden."},
        {"exposure", "Licht: Belichtung (Blenden)", kDouble, 1, 0.0, -4.0, 4.0, -2.0, 2.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"vignetteRadius", "Vignette: Größe", kDouble, 1, 0.5, 0.05, 1.5, 0.1, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Größe der unveränderten Bildmitte, relativ zum Abstand zu den Bildecken. Größer = weniger Abdunklung."},
        {"vignetteSoftness", "Vignette: Weichheit", kDouble, 1, 0.5, 0.01, 1.5, 0.05, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Breite des weichen Übergangs zur Abdunklung, relativ zum Bild. Klein = deutlichere Kante."},
        {"motionSamples", "Ausgabe: Unterbilder", kInt, 1, 8.0, 2.0, 32.0, 2.0, 32.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         ""},
        {"shutterAngle", "Ausgabe: Verschlusswinkel (°)", kDouble, 1, 180.0, 0.0, 360.0, 0.0, 360.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "180° entspricht einer halben Bilddauer."},
        {"motionBoost", "Ausgabe: Unschärfe bei schneller Fahrt", kDouble, 1, 0.7, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Verstärkt die Bewegungsunschärfe, wenn die Kamera schnell über die Karte zieht (lange Routen): Verschluss bis zum Fünffachen, mehr Unterbilder. 0 = immer der eingestellte Verschluss."},
        {"transparent", "Ausgabe: Hintergrund transparent", kBool, 1, 0.0, 0.0, 1.0, 0.0, 1.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, true,
         "Himmel und Umgebung durchsichtig, zum Überlagern in Fusion."},
        {"reloadPackage", "Paket neu laden", kPushButton, 1, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr, false,
         "Liest das Paket erneut von der Festplatte."},
        {"info", "Status", kStatus, 1, 0.0, 0.0, 0.0, 0.0, 0.0, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, "Quorlam 3D", false,
         ""},
}};
// clang-format on

bool inList(const std::string& name, std::initializer_list<std::string_view> names) {
    // Exact, case-sensitive comparison against each listed name; the cost grows with the length of
    // the list.
    return std::find(names.begin(), names.end(), std::string_view(name)) != names.end();
}

}  // namespace

// The span views the static table, so it stays valid for the whole run and keeps table order.
std::span<const Spec> specs() {
    return kSpecs;
}

// Returns the row with exactly this name, or nullptr. Since the names are distinct, at most one
// row can match.
const Spec* find(const std::string& name) {
    for (const Spec& row : kSpecs) {
        // Comparing lengths first skips the character comparison for most rows. The string
        // comparison then checks the characters.
        if (std::strlen(row.name) == name.size() && name == row.name) return &row;
    }
    // Reached for any name not in the table, including an empty one. Reader turns this into its
    // fallback row.
    return nullptr;
}

// The returned list is in the option text's order.
std::vector<std::string> choiceOptions(const Spec& row) {
    std::vector<std::string> options;
    // Non-choice rows and choice rows without an options text give an empty list.
    if (row.kind != Kind::Choice || row.options == nullptr) return options;
    const std::string_view text(row.options);
    // '@easing' expands to the names of curves 0 to 31 from ql::easingName. This is the same range
    // that keySegment clamps easing indices to.
    if (text == "@easing") {
        for (int i = 0; i < kEasingCurves; ++i) {
            options.emplace_back(ql::easingName(static_cast<ql::Easing>(i)));
        }
        return options;
    }
    // Splits on '|' and keeps empty pieces. Example: 'Hell|Nacht|Blaupause|Ton' gives four
    // options, 'A||B' gives 'A', '' and 'B', and a text with no bar gives one option.
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        options.emplace_back(
            text.substr(start, bar == std::string_view::npos ? text.npos : bar - start));
        if (bar == std::string_view::npos) break;
        // Moves past the bar. A trailing bar therefore adds a final empty option.
        start = bar + 1;
    }
    return options;
}

// True for the 16 names that readUserParams never reads. These include the motion blur rows, the
// package and route file rows, the push buttons and the status row.
bool handledByHull(const std::string& name) {
    return inList(name,
                  {"mapSource", "mapFile", "routeStations", "reloadPackage", "info", "motionBlur",
                   "motionSamples", "shutterAngle", "searchRoute", "searchPlace", "useImport",
                   "routeFile", "labelTexts", "routeKind", "flightHeight", "motionBoost"});
}

// All eight names are animating double rows. camReveal and the easing choice rows are not in this
// list.
bool easedCameraParam(const std::string& name) {
    return inList(name, {"camZoom", "camPitch", "camHeading", "camEast", "camNorth",
                         "camTargetHeight", "camFov", "camRoll"});
}

// All nine names are choice or bool rows; none of the number rows is included.
bool refreshes(const std::string& name) {
    return inList(name, {"mapSource", "cameraMode", "routeKind", "sunMode", "motionBlur",
                         "labelsShow", "routeCustomColour", "pinCustomColour", "shadows"});
}

}  // namespace ql3d::params
