// Spain's provinces on the Iberian Peninsula, with the Balearic Islands and, in a box, the
// Canary Islands. Portugal, France and Africa are left white. Each autonomous community has a
// grey of its own; province borders are thin lines, community borders heavier, coasts and the
// national border heaviest. The coasts are drawn from a few hundred points and the provinces
// as the land nearest to a handful of points inside each, with the borders made to wander a
// little: a picture of the provinces, not a survey.
// clang-format off
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bmp4_file.hpp"
#include "default_pictures.hpp"
#include "lettering.hpp"
#include "paints.hpp"
#include "shapes.hpp"

namespace pictures {

namespace {

struct LonLat {
    float lon, lat;
};
using Outline = std::vector<LonLat>;

// An equirectangular projection true to scale at 40° north.
constexpr float west = -11.0f, north = 44.3f;
constexpr float pixels_per_degree_lat = 26.0f;
constexpr float pixels_per_degree_lon = pixels_per_degree_lat * 0.766f;

Point on_map(LonLat at) { return {(at.lon - west) * pixels_per_degree_lon, (north - at.lat) * pixels_per_degree_lat}; }
LonLat on_globe(Point p) { return {p.x / pixels_per_degree_lon + west, north - p.y / pixels_per_degree_lat}; }

// The border with France and Andorra along the Pyrenees, from the Mediterranean to the Bay of
// Biscay; shared by the peninsula and France so that the two meet without a gap.
const Outline pyrenees{{3.17f, 42.43f}, {2.95f, 42.47f}, {2.68f, 42.40f}, {2.45f, 42.37f}, {2.15f, 42.42f},
                       {1.95f, 42.46f}, {1.72f, 42.50f}, {1.42f, 42.60f}, {0.98f, 42.78f}, {0.66f, 42.84f},
                       {0.40f, 42.70f}, {0.00f, 42.68f}, {-0.30f, 42.80f}, {-0.75f, 42.95f}, {-1.10f, 43.02f},
                       {-1.40f, 43.05f}, {-1.45f, 43.27f}, {-1.60f, 43.26f}, {-1.78f, 43.37f}};

// The border with Portugal, from the mouth of the Guadiana to the mouth of the Miño.
const Outline portuguese_border{
    {-7.40f, 37.18f}, {-7.45f, 37.50f}, {-7.30f, 37.80f}, {-7.00f, 38.00f}, {-6.95f, 38.20f}, {-7.30f, 38.45f},
    {-7.10f, 38.80f}, {-7.00f, 39.00f}, {-7.25f, 39.20f}, {-7.30f, 39.45f}, {-7.50f, 39.65f}, {-7.00f, 39.67f},
    {-6.90f, 40.00f}, {-6.85f, 40.25f}, {-6.95f, 40.50f}, {-6.80f, 40.85f}, {-6.90f, 41.00f}, {-6.60f, 41.25f},
    {-6.30f, 41.55f}, {-6.50f, 41.70f}, {-6.55f, 41.95f}, {-6.90f, 41.95f}, {-7.20f, 41.88f}, {-7.60f, 41.85f},
    {-7.90f, 41.87f}, {-8.10f, 41.81f}, {-8.20f, 42.00f}, {-8.40f, 42.08f}, {-8.65f, 42.05f}, {-8.87f, 41.87f}};

// The coast of the peninsula, from the French border on the Bay of Biscay round to the French
// border on the Mediterranean.
const Outline north_coast{
    {-1.78f, 43.37f}, {-1.98f, 43.32f}, {-2.30f, 43.30f}, {-2.70f, 43.42f}, {-2.95f, 43.42f}, {-3.20f, 43.38f},
    {-3.45f, 43.46f}, {-3.80f, 43.47f}, {-4.20f, 43.40f}, {-4.80f, 43.42f}, {-5.30f, 43.48f}, {-5.66f, 43.56f},
    {-5.85f, 43.66f}, {-6.10f, 43.57f}, {-6.55f, 43.56f}, {-7.05f, 43.56f}, {-7.40f, 43.70f}, {-7.68f, 43.79f},
    {-7.90f, 43.74f}, {-8.20f, 43.58f}, {-8.30f, 43.42f}, {-8.45f, 43.38f}, {-8.80f, 43.33f}, {-9.15f, 43.20f},
    {-9.28f, 42.92f}, {-9.10f, 42.75f}, {-9.00f, 42.55f}, {-8.85f, 42.40f}, {-8.85f, 42.18f}, {-8.87f, 41.87f}};
const Outline portuguese_coast{
    {-8.87f, 41.87f}, {-8.83f, 41.69f}, {-8.78f, 41.40f}, {-8.68f, 41.15f}, {-8.75f, 40.65f}, {-8.87f, 40.15f},
    {-9.00f, 39.75f}, {-9.08f, 39.58f}, {-9.38f, 39.36f}, {-9.42f, 39.10f}, {-9.50f, 38.78f}, {-9.30f, 38.69f},
    {-9.15f, 38.68f}, {-9.22f, 38.42f}, {-8.90f, 38.48f}, {-8.78f, 38.25f}, {-8.87f, 37.95f}, {-8.80f, 37.60f},
    {-8.92f, 37.20f}, {-8.99f, 37.02f}, {-8.67f, 37.08f}, {-8.30f, 37.08f}, {-7.93f, 37.00f}, {-7.60f, 37.10f},
    {-7.40f, 37.18f}};
const Outline south_and_east_coast{
    {-7.40f, 37.18f}, {-7.10f, 37.20f}, {-6.95f, 37.18f}, {-6.55f, 37.00f}, {-6.36f, 36.79f}, {-6.40f, 36.62f},
    {-6.29f, 36.53f}, {-6.18f, 36.35f}, {-6.03f, 36.18f}, {-5.80f, 36.08f}, {-5.60f, 36.01f}, {-5.43f, 36.07f},
    {-5.35f, 36.15f}, {-5.20f, 36.35f}, {-4.88f, 36.50f}, {-4.60f, 36.55f}, {-4.42f, 36.72f}, {-4.00f, 36.73f},
    {-3.60f, 36.73f}, {-3.20f, 36.75f}, {-2.85f, 36.70f}, {-2.60f, 36.78f}, {-2.40f, 36.83f}, {-2.20f, 36.72f},
    {-2.00f, 36.85f}, {-1.90f, 37.00f}, {-1.75f, 37.25f}, {-1.60f, 37.38f}, {-1.30f, 37.55f}, {-0.98f, 37.58f},
    {-0.70f, 37.62f}, {-0.75f, 37.80f}, {-0.65f, 38.00f}, {-0.50f, 38.20f}, {-0.42f, 38.36f}, {-0.15f, 38.53f},
    {0.10f, 38.68f},  {0.23f, 38.75f},  {0.05f, 38.90f},  {-0.15f, 39.00f}, {-0.30f, 39.30f}, {-0.33f, 39.48f},
    {-0.20f, 39.72f}, {0.00f, 39.95f},  {0.25f, 40.20f},  {0.45f, 40.42f},  {0.65f, 40.55f},  {0.88f, 40.72f},
    {0.75f, 40.82f},  {1.00f, 41.05f},  {1.25f, 41.10f},  {1.65f, 41.20f},  {2.10f, 41.30f},  {2.30f, 41.45f},
    {2.70f, 41.62f},  {2.95f, 41.72f},  {3.20f, 41.90f},  {3.20f, 42.05f},  {3.10f, 42.20f},  {3.30f, 42.32f},
    {3.17f, 42.43f}};

const Outline french_coast{{-1.78f, 43.37f}, {-1.50f, 43.55f}, {-1.30f, 44.00f}, {-1.20f, 44.60f}, {5.50f, 44.60f},
                           {5.50f, 43.20f}, {5.30f, 43.30f}, {4.60f, 43.40f}, {4.00f, 43.52f}, {3.30f, 43.27f},
                           {3.05f, 42.90f}, {3.04f, 42.60f}, {3.17f, 42.43f}};
const Outline andorra{{1.42f, 42.60f}, {1.45f, 42.50f}, {1.72f, 42.50f}, {1.78f, 42.60f}, {1.55f, 42.66f}};
const Outline africa{{-6.85f, 34.05f}, {-6.40f, 35.00f}, {-6.05f, 35.50f}, {-5.92f, 35.79f}, {-5.60f, 35.83f},
                     {-5.40f, 35.92f}, {-5.32f, 35.88f}, {-5.30f, 35.65f}, {-5.10f, 35.40f}, {-4.60f, 35.20f},
                     {-4.00f, 35.20f}, {-3.60f, 35.25f}, {-3.00f, 35.42f}, {-2.90f, 35.20f}, {-2.60f, 35.10f},
                     {-2.20f, 35.10f}, {-1.80f, 35.15f}, {-1.30f, 35.30f}, {-1.00f, 35.50f}, {-0.50f, 35.75f},
                     {0.10f, 35.85f},  {0.70f, 36.15f},  {1.20f, 36.50f},  {2.00f, 36.55f},  {3.00f, 36.75f},
                     {3.50f, 36.80f},  {5.50f, 36.90f},  {5.50f, 34.00f},  {-7.50f, 34.00f}};

const std::array<Outline, 4> balearic_islands{{
    {{2.35f, 39.58f}, {2.55f, 39.72f}, {2.80f, 39.85f}, {3.10f, 39.92f}, {3.22f, 39.95f}, {3.15f, 39.85f},
     {3.20f, 39.76f}, {3.45f, 39.73f}, {3.40f, 39.55f}, {3.25f, 39.40f}, {3.05f, 39.27f}, {2.95f, 39.35f},
     {2.75f, 39.45f}, {2.65f, 39.55f}, {2.50f, 39.47f}, {2.37f, 39.53f}},
    {{3.82f, 40.00f}, {3.95f, 40.06f}, {4.15f, 40.05f}, {4.30f, 39.88f}, {4.25f, 39.82f}, {4.05f, 39.90f}, {3.85f, 39.92f}},
    {{1.22f, 38.90f}, {1.30f, 39.05f}, {1.45f, 39.12f}, {1.60f, 39.05f}, {1.55f, 38.95f}, {1.40f, 38.85f}, {1.30f, 38.86f}},
    {{1.38f, 38.72f}, {1.45f, 38.73f}, {1.58f, 38.67f}, {1.50f, 38.64f}, {1.40f, 38.66f}},
}};

Outline joined(std::initializer_list<const Outline*> pieces) {
    Outline all;
    for (const Outline* piece : pieces) all.insert(all.end(), piece->begin(), piece->end());
    return all;
}

bool inside(const Outline& polygon, LonLat p) {
    bool in = false;
    for (std::size_t k = 0, j = polygon.size() - 1; k < polygon.size(); j = k++) {
        const LonLat a = polygon[k], b = polygon[j];
        if ((a.lat > p.lat) != (b.lat > p.lat) && p.lon < a.lon + (p.lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon))
            in = !in;
    }
    return in;
}

// The autonomous communities, four greys so that no two neighbours share one.
enum Community : std::uint8_t {
    galicia, asturias, cantabria, pais_vasco, navarra, la_rioja, aragon, cataluna, castilla_y_leon, madrid,
    castilla_la_mancha, extremadura, valencia, murcia, andalucia, baleares, canarias
};
constexpr std::array<float, 17> community_grey{
    level(13), level(10), level(13), level(10), level(13), level(11), level(10), level(13), level(12),
    level(13), level(11), level(13), level(12), level(13), level(10), level(10), level(12)};

struct Province {
    Community community;
    LonLat capital;
    std::vector<LonLat> seeds;  // points well inside; the province is the land nearest to them
};

// The 47 provinces of the mainland, then the Balearic Islands.
const std::vector<Province> provinces{
    {galicia, {-8.40f, 43.37f}, {{-8.5f, 43.2f}, {-8.7f, 42.9f}, {-8.1f, 43.4f}}},  // A Coruña
    {galicia, {-7.56f, 43.01f}, {{-7.5f, 43.4f}, {-7.4f, 42.8f}}},                  // Lugo
    {galicia, {-7.86f, 42.34f}, {{-7.7f, 42.2f}, {-7.1f, 42.2f}}},                  // Ourense
    {galicia, {-8.64f, 42.43f}, {{-8.5f, 42.5f}, {-8.5f, 42.15f}}},                 // Pontevedra
    {asturias, {-5.85f, 43.36f}, {{-6.7f, 43.3f}, {-6.0f, 43.3f}, {-5.2f, 43.3f}, {-4.7f, 43.35f}}},
    {cantabria, {-3.80f, 43.46f}, {{-4.3f, 43.2f}, {-3.7f, 43.25f}, {-4.1f, 42.95f}}},
    {pais_vasco, {-2.93f, 43.26f}, {{-2.9f, 43.22f}}},                                // Bizkaia
    {pais_vasco, {-1.98f, 43.32f}, {{-2.15f, 43.15f}}},                               // Gipuzkoa
    {pais_vasco, {-2.67f, 42.85f}, {{-2.7f, 42.85f}}},                                // Álava
    {navarra, {-1.64f, 42.82f}, {{-1.6f, 43.0f}, {-1.1f, 42.85f}, {-1.7f, 42.5f}, {-1.6f, 42.15f}}},
    {la_rioja, {-2.45f, 42.47f}, {{-2.7f, 42.35f}, {-2.2f, 42.25f}}},
    {aragon, {-0.41f, 42.14f}, {{-0.45f, 42.55f}, {0.3f, 42.45f}, {-0.2f, 42.0f}, {0.2f, 41.75f}}},  // Huesca
    {aragon, {-0.88f, 41.65f}, {{-1.2f, 42.2f}, {-1.5f, 41.6f}, {-0.9f, 41.55f}, {-0.2f, 41.35f}, {-1.5f, 41.2f}}},
    {aragon, {-1.11f, 40.34f}, {{-1.1f, 40.4f}, {-0.5f, 40.75f}, {-0.3f, 40.95f}, {-1.3f, 40.85f}}},  // Teruel
    {cataluna, {0.62f, 41.62f}, {{0.8f, 42.5f}, {1.2f, 42.1f}, {0.8f, 41.65f}}},                      // Lleida
    {cataluna, {2.82f, 41.98f}, {{2.75f, 42.2f}, {2.5f, 41.95f}, {2.1f, 42.3f}}},                     // Girona
    {cataluna, {2.17f, 41.39f}, {{2.0f, 41.5f}, {1.9f, 41.85f}, {2.1f, 42.1f}}},                      // Barcelona
    {cataluna, {1.25f, 41.12f}, {{1.1f, 41.2f}, {0.6f, 40.9f}, {0.9f, 41.4f}}},                       // Tarragona
    {castilla_y_leon, {-5.57f, 42.60f}, {{-6.5f, 42.6f}, {-5.7f, 42.8f}, {-5.4f, 42.35f}, {-6.0f, 42.3f}}},  // León
    {castilla_y_leon, {-4.53f, 42.01f}, {{-4.5f, 42.75f}, {-4.55f, 42.2f}}},                            // Palencia
    {castilla_y_leon, {-3.70f, 42.34f}, {{-3.6f, 42.9f}, {-3.7f, 42.4f}, {-3.4f, 42.0f}, {-3.3f, 41.65f}}},  // Burgos
    {castilla_y_leon, {-2.47f, 41.76f}, {{-2.6f, 41.75f}, {-2.5f, 41.4f}, {-3.1f, 41.55f}}},            // Soria
    {castilla_y_leon, {-5.75f, 41.50f}, {{-6.2f, 41.9f}, {-5.8f, 41.5f}, {-6.5f, 42.1f}}},              // Zamora
    {castilla_y_leon, {-4.72f, 41.65f}, {{-4.8f, 41.7f}, {-5.1f, 42.05f}, {-4.6f, 41.35f}}},            // Valladolid
    {castilla_y_leon, {-4.12f, 40.95f}, {{-4.0f, 41.2f}, {-3.6f, 41.3f}}},                              // Segovia
    {castilla_y_leon, {-4.70f, 40.66f}, {{-4.9f, 40.65f}, {-4.8f, 40.3f}, {-5.0f, 40.95f}}},            // Ávila
    {castilla_y_leon, {-5.66f, 40.97f}, {{-6.0f, 40.85f}, {-6.2f, 40.45f}, {-5.6f, 41.0f}}},            // Salamanca
    {madrid, {-3.70f, 40.42f}, {{-3.7f, 40.45f}, {-3.7f, 40.85f}, {-4.0f, 40.3f}}},
    {castilla_la_mancha, {-3.17f, 40.63f}, {{-2.8f, 40.95f}, {-2.3f, 40.7f}, {-2.0f, 41.0f}, {-3.0f, 40.55f}}},  // Guadalajara
    {castilla_la_mancha, {-2.13f, 40.07f}, {{-2.0f, 40.0f}, {-2.6f, 39.7f}, {-1.6f, 39.6f}, {-2.2f, 40.4f}}},    // Cuenca
    {castilla_la_mancha, {-4.02f, 39.86f}, {{-4.9f, 39.85f}, {-4.2f, 39.8f}, {-3.4f, 39.7f}}},                   // Toledo
    {castilla_la_mancha, {-3.93f, 38.99f}, {{-4.3f, 38.9f}, {-3.6f, 38.9f}, {-3.0f, 39.1f}}},                    // Ciudad Real
    {castilla_la_mancha, {-1.86f, 38.99f}, {{-1.8f, 39.1f}, {-2.0f, 38.5f}, {-1.3f, 38.8f}}},                    // Albacete
    {extremadura, {-6.37f, 39.47f}, {{-6.3f, 39.5f}, {-6.0f, 40.1f}, {-5.5f, 39.6f}, {-6.9f, 39.6f}}},           // Cáceres
    {extremadura, {-6.97f, 38.88f}, {{-6.5f, 38.7f}, {-5.5f, 38.8f}, {-6.2f, 38.25f}, {-5.3f, 39.1f}}},          // Badajoz
    {valencia, {-0.04f, 39.99f}, {{-0.2f, 40.3f}, {-0.4f, 39.95f}, {0.1f, 40.55f}}},                             // Castellón
    {valencia, {-0.38f, 39.47f}, {{-0.6f, 39.4f}, {-1.0f, 39.6f}, {-0.6f, 38.95f}}},                             // Valencia
    {valencia, {-0.48f, 38.35f}, {{-0.55f, 38.45f}, {-0.8f, 38.15f}, {-0.1f, 38.7f}}},                           // Alicante
    {murcia, {-1.13f, 37.99f}, {{-1.5f, 38.0f}, {-1.1f, 37.75f}, {-1.9f, 38.2f}, {-1.3f, 38.45f}}},
    {andalucia, {-6.95f, 37.26f}, {{-6.9f, 37.5f}, {-6.6f, 37.9f}, {-6.6f, 37.2f}}},                    // Huelva
    {andalucia, {-5.98f, 37.39f}, {{-5.8f, 37.4f}, {-5.5f, 37.1f}, {-5.8f, 37.85f}, {-5.1f, 37.4f}}},   // Sevilla
    {andalucia, {-6.29f, 36.53f}, {{-5.9f, 36.55f}, {-5.6f, 36.3f}, {-5.5f, 36.75f}}},                  // Cádiz
    {andalucia, {-4.78f, 37.89f}, {{-4.8f, 37.9f}, {-5.0f, 38.35f}, {-4.5f, 37.45f}}},                  // Córdoba
    {andalucia, {-4.42f, 36.72f}, {{-4.6f, 36.8f}, {-5.0f, 36.6f}, {-4.3f, 37.05f}}},                   // Málaga
    {andalucia, {-3.79f, 37.77f}, {{-3.7f, 37.9f}, {-3.2f, 38.2f}, {-3.0f, 37.8f}}},                    // Jaén
    {andalucia, {-3.60f, 37.18f}, {{-3.6f, 37.15f}, {-3.0f, 37.45f}, {-2.6f, 37.7f}}},                  // Granada
    {andalucia, {-2.46f, 36.84f}, {{-2.3f, 37.1f}, {-2.1f, 37.45f}}},                                   // Almería
    {baleares, {2.65f, 39.57f}, {}},
};
constexpr std::size_t mainland_provinces = 47;
constexpr LonLat madrid_capital{-3.70f, 40.42f};

// What each sample of the map shows.
enum Region : std::uint8_t { sea, portugal, france, andorra_land, africa_land, first_province };

constexpr int S = Canvas::supersampling;
constexpr int samples_wide = bmp4::width * S, samples_high = bmp4::height * S;

std::uint8_t region_at(LonLat p, const Outline& peninsula, const Outline& portugal_outline, const Outline& france_outline) {
    if (inside(andorra, p)) return andorra_land;
    if (inside(france_outline, p)) return france;
    if (inside(africa, p)) return africa_land;
    for (const Outline& island : balearic_islands)
        if (inside(island, p)) return static_cast<std::uint8_t>(first_province + mainland_provinces);
    if (!inside(peninsula, p)) return sea;
    if (inside(portugal_outline, p)) return portugal;
    // Borders that wander like real ones: the distance is measured from a point pushed about
    // by smooth noise.
    const LonLat warped{p.lon + 0.16f * noise({p.lon * 2.2f, p.lat * 2.2f}, 7),
                        p.lat + 0.16f * noise({p.lon * 2.2f, p.lat * 2.2f}, 8)};
    std::size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < mainland_provinces; ++k)
        for (LonLat seed : provinces[k].seeds) {
            const float dx = (warped.lon - seed.lon) * 0.766f, dy = warped.lat - seed.lat;
            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = k;
        }
    return static_cast<std::uint8_t>(first_province + nearest);
}

bool is_spain(std::uint8_t region) { return region >= first_province; }

// How heavy a line runs between two regions, as the distance in samples within which a sample
// belongs to it, and its grey; none: 0.
struct Line {
    int reach = 0;
    float grey = 0;
};
Line line_between(std::uint8_t a, std::uint8_t b) {
    if (a == b) return {};
    if (is_spain(a) && is_spain(b)) {
        const bool same_community = provinces[a - first_province].community == provinces[b - first_province].community;
        return same_community ? Line{1, level(5)} : Line{2, level(2)};
    }
    if (is_spain(a) || is_spain(b)) return {3, level(0)};  // coast or national border
    return {1, level(5)};                                  // the coasts of the neighbours
}

float land_grey(std::uint8_t region) {
    if (is_spain(region)) return community_grey[provinces[region - first_province].community];
    return level(15);
}

void draw_regions(Canvas& canvas) {
    const Outline peninsula = joined({&north_coast, &portuguese_coast, &south_and_east_coast, &pyrenees});
    const Outline portugal_outline = joined({&portuguese_coast, &portuguese_border});
    const Outline france_outline = joined({&french_coast, &pyrenees});

    std::vector<std::uint8_t> regions(static_cast<std::size_t>(samples_wide) * samples_high);
    for (int sy = 0; sy < samples_high; ++sy)
        for (int sx = 0; sx < samples_wide; ++sx)
            regions[static_cast<std::size_t>(sy) * samples_wide + sx] =
                region_at(on_globe({(sx + 0.5f) / S, (sy + 0.5f) / S}), peninsula, portugal_outline, france_outline);
    const auto region = [&](int sx, int sy) {
        return regions[static_cast<std::size_t>(std::clamp(sy, 0, samples_high - 1)) * samples_wide +
                       std::clamp(sx, 0, samples_wide - 1)];
    };

    // Distance from the nearest land, in samples, for the shading of the sea (two chamfer passes).
    std::vector<float> from_land(regions.size(), 1e9f);
    for (std::size_t k = 0; k < regions.size(); ++k)
        if (regions[k] != sea) from_land[k] = 0;
    const auto relax = [&](int sx, int sy, int dx, int dy, float step) {
        const int nx = sx + dx, ny = sy + dy;
        if (nx < 0 || ny < 0 || nx >= samples_wide || ny >= samples_high) return;
        float& here = from_land[static_cast<std::size_t>(sy) * samples_wide + sx];
        here = std::min(here, from_land[static_cast<std::size_t>(ny) * samples_wide + nx] + step);
    };
    for (int sy = 0; sy < samples_high; ++sy)
        for (int sx = 0; sx < samples_wide; ++sx)
            relax(sx, sy, -1, 0, 1), relax(sx, sy, 0, -1, 1), relax(sx, sy, -1, -1, 1.414f), relax(sx, sy, 1, -1, 1.414f);
    for (int sy = samples_high - 1; sy >= 0; --sy)
        for (int sx = samples_wide - 1; sx >= 0; --sx)
            relax(sx, sy, 1, 0, 1), relax(sx, sy, 0, 1, 1), relax(sx, sy, 1, 1, 1.414f), relax(sx, sy, -1, 1, 1.414f);

    canvas.repaint([&](Point p, float) {
        const int sx = static_cast<int>(p.x * S), sy = static_cast<int>(p.y * S);
        const std::uint8_t here = region(sx, sy);
        Line strongest;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const Line line = line_between(here, region(sx + dx, sy + dy));
                if (line.reach >= std::max(std::abs(dx), std::abs(dy)) && line.reach > strongest.reach) strongest = line;
            }
        if (strongest.reach > 0) return strongest.grey;
        if (here != sea) return land_grey(here);
        // The sea: lighter in the shallows, with two faint lines following the coast.
        const float distance = from_land[static_cast<std::size_t>(sy) * samples_wide + sx] / S;
        if ((distance > 4 && distance < 4.6f) || (distance > 9 && distance < 9.6f)) return level(10);
        return level(7) + level(2) * std::exp(-distance / 12);
    });
}

void draw_places(Canvas& canvas) {
    for (std::size_t k = 0; k < provinces.size(); ++k) {
        const Point at = on_map(provinces[k].capital);
        if (provinces[k].capital.lon == madrid_capital.lon && provinces[k].capital.lat == madrid_capital.lat) continue;
        canvas.fill(circle(at, 1.6f), level(15));
        canvas.fill(circle(at, 1.0f), level(0));
    }
    const Point capital = on_map(madrid_capital);
    canvas.fill(star(capital, 5.2f, 2.3f, 5), level(0));
    canvas.fill(star(capital, 3.4f, 1.4f, 5), level(15));
    // Ceuta and Melilla, on the African coast.
    for (const LonLat city : {LonLat{-5.32f, 35.89f}, LonLat{-2.94f, 35.29f}}) {
        canvas.fill(circle(on_map(city), 2.6f), level(0));
        canvas.fill(circle(on_map(city), 1.6f), level(13));
    }
}

// The Canary Islands in a box in the Atlantic corner, on a scale of their own.
void draw_canaries(Canvas& canvas) {
    const Point top_left{4, 192}, bottom_right{104, 236};
    const LonLat corner{-18.4f, 29.55f};
    constexpr float scale = 21;
    const auto place = [&](LonLat at) {
        return Point{top_left.x + 2 + (at.lon - corner.lon) * scale * 0.88f, top_left.y + 2 + (corner.lat - at.lat) * scale};
    };
    const auto island = [&](const Outline& outline) {
        Contour contour;
        for (LonLat at : outline) contour.push_back(place(at));
        return smooth_closed(contour);
    };
    const auto round_island = [&](LonLat centre, float radius) {
        Outline outline;
        for (int k = 0; k < 10; ++k)
            outline.push_back({centre.lon + radius / 0.88f * std::cos(0.628f * k), centre.lat + radius * std::sin(0.628f * k)});
        return outline;
    };
    const std::vector<Outline> las_palmas{
        {{-13.42f, 29.23f}, {-13.45f, 29.05f}, {-13.55f, 28.93f}, {-13.75f, 28.86f}, {-13.87f, 28.86f},
         {-13.80f, 28.98f}, {-13.65f, 29.10f}, {-13.50f, 29.22f}},  // Lanzarote
        {{-13.87f, 28.75f}, {-13.83f, 28.50f}, {-13.90f, 28.30f}, {-14.02f, 28.20f}, {-14.25f, 28.10f},
         {-14.50f, 28.07f}, {-14.30f, 28.17f}, {-14.12f, 28.28f}, {-14.02f, 28.45f}, {-13.98f, 28.70f}},  // Fuerteventura
        round_island({-15.60f, 27.95f}, 0.22f)};  // Gran Canaria
    const std::vector<Outline> santa_cruz{
        {{-16.92f, 28.35f}, {-16.70f, 28.40f}, {-16.45f, 28.48f}, {-16.20f, 28.56f}, {-16.12f, 28.57f},
         {-16.25f, 28.50f}, {-16.38f, 28.35f}, {-16.50f, 28.12f}, {-16.67f, 28.00f}, {-16.78f, 28.10f},
         {-16.85f, 28.25f}},  // Tenerife
        round_island({-17.23f, 28.10f}, 0.12f),  // La Gomera
        {{-17.85f, 28.85f}, {-17.73f, 28.70f}, {-17.78f, 28.50f}, {-17.85f, 28.45f}, {-17.95f, 28.62f},
         {-17.98f, 28.75f}},  // La Palma
        {{-18.15f, 27.75f}, {-17.88f, 27.82f}, {-17.95f, 27.72f}, {-18.00f, 27.64f}, {-18.10f, 27.70f}}};  // El Hierro

    canvas.fill(rectangle({top_left.x - 1.5f, top_left.y - 1.5f}, {bottom_right.x + 1.5f, bottom_right.y + 1.5f}), level(0));
    canvas.fill(rectangle(top_left, bottom_right), linear({0, top_left.y}, level(8), {0, bottom_right.y}, level(7)));
    for (const auto& [group, grey] : {std::pair{&las_palmas, community_grey[canarias]}, std::pair{&santa_cruz, level(14)}})
        for (const Outline& coast : *group) {
            canvas.fill(outline(island(coast), 1.4f), level(0));
            canvas.fill(island(coast), grey);
        }
    const Point las_palmas_capital = place({-15.43f, 28.10f}), santa_cruz_capital = place({-16.25f, 28.47f});
    for (const Point at : {las_palmas_capital, santa_cruz_capital}) {
        canvas.fill(circle(at, 1.5f), level(15));
        canvas.fill(circle(at, 0.9f), level(0));
    }
}

void draw_title(Canvas& canvas) {
    const LetteringStyle style{9, 1.6f, 0.3f};
    for (const auto& [text, y] : {std::pair{"PROVINCIAS", 160.0f}, std::pair{"DE ESPAÑA", 174.0f}}) {
        const float x = 266 - lettering_width(text, style) / 2;
        canvas.fill(lettering(text, {x + 0.8f, y + 0.8f}, style), level(2), 0.7f);
        canvas.fill(lettering(text, {x, y}, style), level(15));
    }
}

void draw_compass(Canvas& canvas) {
    const Point centre{18, 74};
    canvas.fill(star(centre, 11, 2.6f, 4), level(0));
    canvas.fill(Contour{{centre.x, centre.y - 11}, {centre.x + 2.6f, centre.y}, centre}, level(15));
    canvas.fill(lettering("N", {centre.x - 2.4f, centre.y - 22}, {7, 1.3f, 0.3f}), level(15));
}

}  // namespace

Canvas draw_mapa() {
    Canvas canvas(level(7));
    draw_regions(canvas);
    draw_places(canvas);
    draw_canaries(canvas);
    draw_compass(canvas);
    draw_title(canvas);
    return canvas;
}

}  // namespace pictures
// clang-format on
