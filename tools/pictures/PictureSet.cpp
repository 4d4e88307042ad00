/*
 * Maps a picture index to the function that draws it. Greyed forms are looked up first and made
 * from their original by a second call; the other indices go through the switch. Nothing is
 * cached, so each call paints afresh. Indices 0 to 50 are all covered, and these numbers must stay
 * put because they follow the resource ids.
 */
#include "PictureSet.h"

#include "ArtKit.h"
#include "MatrixArt.h"
#include "PanelArt.h"
#include "StripArt.h"

#include <utility>

namespace pictures {

namespace {

// Greyed forms, for output strips outside the submix being edited, and the
// pictures they grey.
constexpr std::pair<int, int> kGreyedForms[] = {{42, 2}, {43, 3}, {44, 1}, {45, 6},
                                                {46, 4}, {47, 36}, {48, 5}, {50, 49}};

} // namespace

QImage drawPicture(int index)
{
    for (auto [form, original] : kGreyedForms)
        if (index == form)
            return greyed(drawPicture(original));
    switch (index) {
    case 0:
        return stripBackground(kChannelStrip, false);
    case 35:
        return stripBackground(kChannelStrip, true);
    case 4:
        return stripBackground(kOutputStrip, false);
    case 36:
        return stripBackground(kOutputStrip, true);
    case 1:
        return litMeter();
    case 2:
        return faderKnob();
    case 3:
        return panMarker();
    case 5:
        return overField();
    case 6:
        return peakMarker();
    case 7:
        return upperPanel();
    case 40:
        return lowerPanel();
    case 8:
        return muteButtonFrames();
    case 9:
        return soloButtonFrames();
    case 10:
        return muteMasterFrames();
    case 11:
        return soloMasterFrames();
    case 12:
        return viewButtonPressed();
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        // The offset makes the number start at 1: index 13 gives preset 1 and index 20 preset 8.
        // The card buttons below work the same way, with 22 to 24 giving 1 to 3.
        return presetButtonPressed(index - 12);
    case 21:
        return storeButtonPressed();
    case 22: case 23: case 24:
        return cardButtonPressed(index - 21);
    case 25:
        return monitorButtonPressed();
    case 26:
        return blankPlate();
    case 28:
        return nameField(NameField::Selected);
    case 38:
        return nameField(NameField::RecordOutput);
    case 39:
        return nameField(NameField::SelectedRecordOutput);
    case 49:
        return bankValueField();
    case 27:
        return emptyCell(false, false);
    case 32:
        return emptyCell(true, false);
    case 33:
        return emptyCell(false, true);
    case 34:
        return emptyCell(true, true);
    case 29:
        return gainCell(GainCell::Normal);
    case 30:
        return gainCell(GainCell::Unity);
    case 37:
        return gainCell(GainCell::Muted);
    case 41:
        return gainCell(GainCell::PhaseInverted);
    case 31:
        return matrixLabel();
    default:
        // An index outside the set yields a null QImage, which a caller can detect with isNull().
        return {};
    }
}

} // namespace pictures
