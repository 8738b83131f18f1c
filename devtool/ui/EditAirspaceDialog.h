#pragma once
// The dialog "Edit CTR": an airspace as OpenAir text and its warning distance. OK parses the text
// (ApplyAirspaceEdit) and stays open on an error.

#include "devtool/airspace/Airspace.h"

class QWidget;

// Edits the airspace at index of list (-1: a new one is appended, "&New CTR"). Gives true when
// the list was changed.
bool RunEditAirspaceDialog(QWidget* parent, Airspaces& list, int index);
