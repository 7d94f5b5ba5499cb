#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The places of the calendar's band: 32 areas, each a list of places with
// their latitude and longitude to the minute.
namespace calendar_window
{

// Area names, in the order of the area box.
extern const std::array<std::string_view, 32> areaNames;

// One text per area: items separated by single blanks, each a four-character
// place code followed by the place's name. The first item is the place
// chosen with the area.
extern const std::array<std::string_view, 32> placeLists;

// The items of one area's text, in order.
std::vector<std::string> areaItems(std::string_view placeList);

// The place name of an item (the item after its four-character code).
std::string placeName(std::string_view item);

// Value of a code character: its position in 0-9, A-Z, a-z; −1 otherwise.
int placeCodeValue(char c);

struct PlaceCoordinates {
    double longitude = 0; // radians, negative east of Greenwich
    double latitude = 0;  // radians, positive north
};

// Coordinates of a four-character code: latitude degrees and minutes, then
// longitude degrees less 73 and minutes. π is taken as 3.14159265359.
PlaceCoordinates placeCoordinates(std::string_view code);

// An angle in radians as a signed text of degrees and minutes, e.g.
// "-116°23'" or "+ 39°54'"; minutes of 59.5 or more carry into the degrees.
std::string angleText(double angle);

// The chosen place, kept for the program's run: every opening of the window
// chooses the first place again.
struct BandState {
    std::vector<std::string> areaPlaces;
    std::string chosenPlaceCode;
    double placeLongitude = 0;
    double placeLatitude = 0;
};

BandState& bandState();

} // namespace calendar_window
