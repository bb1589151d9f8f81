/*
 * Adds one clockwise quarter to a turn, wrapping from three to none.
 */
#include "plan/turn.h"

Turn quarter_more(Turn turn) {
    turn.quarters = (turn.quarters + 1) % 4;
    return turn;
}
