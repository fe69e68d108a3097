// SPDX-License-Identifier: GPL-3.0-or-later
// Stored form descriptions: the text that creates a form's components and sets their
// published properties.
//
//   object FMain: TFMain                 one block per component, the form first
//     Caption = 'Pendulix'               a string; a quote inside is doubled ('')
//     Left = 190                         an integer: decimal, or hexadecimal after "$"
//     Color = clBtnFace                  or a name that the integer type gives a value
//     Visible = True                     a boolean: True or False
//     Const_K = 1.5                      a floating number
//     BorderStyle = bsNone               an enumeration value
//     Font.Style = [fsBold, fsItalic]    a set; a dotted name sets a nested object's property
//     OnCreate = FormCreate              an event: the name of a published method of the form
//     object SBTempo: TSpinBox           a component: owned by the form, placed in the
//       Value = 120                      component of the enclosing block, and stored in the
//     end                                form's published field of its name, if it has one
//   end
//
// A block's properties come before its nested blocks. Blank lines and lines that begin with
// "//" are skipped. Names match without regard to case.
#pragma once

#include <string_view>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

// A description that cannot be read; the message names the source, the line and the fault.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Reads a description into `Root`, an existing component of the class that its first block
// names. Every component read, the root first, gets csLoading while it is read; its
// properties are set in published order, through the component's own setters, before its
// nested blocks are read; once everything has been read, each one's Loaded runs, in the order
// of reading, and clears csLoading.
//
// Everything the description names is checked before anything is created or set: a mistake
// of syntax, an unknown class, property, value or handler, a value out of range, a handler of
// the wrong kind, a name used twice raise EReadError "<source> line <n>: ..." and leave the
// root as it was. An exception from a component's own code while it is created or set is
// raised again as EReadError with its line; the components created until then stay owned by
// the root, and none of them is left loading.
void ReadComponentText(std::string_view Text, TComponent* Root, std::string_view SourceName);

// Reads the description stored as the form-text resource of that name.
void ReadComponentRes(std::string_view ResName, TComponent* Root);
