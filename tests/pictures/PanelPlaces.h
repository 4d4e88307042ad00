#pragma once
// Where the mixer draws the 29 panel buttons, in button order: x from the
// panel's left edge, y in the document. Buttons 0-17 lie on the upper half
// (picture 7), 18-28 on the lower one (picture 40), which starts at y 253.
#include <QRect>

inline constexpr int kLowerPanelTop = 253;

inline const QRect kPanelButtons[29] = {
    {6, 19, 30, 11},  {38, 19, 30, 11}, {6, 53, 13, 13},   {6, 73, 13, 13},   {6, 93, 13, 13},
    {6, 116, 13, 13}, {6, 153, 13, 13}, {22, 153, 13, 13}, {38, 153, 13, 13}, {53, 153, 13, 13},
    {6, 173, 13, 13}, {22, 173, 13, 13}, {38, 173, 13, 13}, {53, 173, 13, 13}, {6, 192, 13, 13},
    {6, 227, 13, 13}, {29, 227, 13, 13}, {53, 227, 13, 13}, {6, 287, 13, 13},  {6, 412, 13, 13},
    {6, 432, 13, 13}, {6, 452, 13, 13}, {6, 356, 13, 13},  {6, 307, 13, 13},  {6, 327, 13, 13},
    {25, 288, 34, 11}, {25, 413, 34, 11}, {25, 433, 34, 11}, {25, 453, 34, 11}};

// The pressed picture of each button; the bus pop-ups (25-28) have none.
inline const int kPressedPicture[29] = {10, 11, 12, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                        22, 23, 24, 25, 25, 25, 25, 25, 25, 25, -1, -1, -1, -1};

// The button's place on the picture of its panel half.
inline QRect placeOnPanel(int button)
{
    return button < 18 ? kPanelButtons[button] : kPanelButtons[button].translated(0, -kLowerPanelTop);
}

inline int panelPicture(int button) { return button < 18 ? 7 : 40; }
