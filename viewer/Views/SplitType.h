#pragma once
// How a viewport is split: LeftRight and RightLeft with a vertical line into a left and a
// right part, TopBottom and BottomTop with a horizontal line into a lower and an upper part.
// The two of a pair behave alike; only the number kept in the tree and the project differs.
// The underlying type is fixed, so any stored number is a value (others are refused).
enum SplitType : int {
    LeftRight = 0,
    RightLeft = 1,
    TopBottom = 2,
    BottomTop = 3,
};

inline bool isLeftRightSplit(SplitType type)
{
    return type == LeftRight || type == RightLeft;
}

inline bool isTopBottomSplit(SplitType type)
{
    return type == TopBottom || type == BottomTop;
}
