object FMain: TFMain
  Left = 190
  Top = 105
  BorderStyle = bsNone
  Caption = 'Pendulix'
  ClientHeight = 106
  ClientWidth = 144
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnHide = FormHide
  OnMouseDown = FormMouseDown
  OnMouseMove = FormMouseMove
  OnMouseUp = FormMouseUp
  OnPaint = FormPaint
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object SBTempo: TSpinBox
    Left = 56
    Top = 26
    Width = 33
    Height = 21
    Color = clBlack
    Ctl3D = True
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWhite
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentCtl3D = False
    ParentFont = False
    ReadOnly = False
    TabOrder = 0
    OnChange = SBTempoChange
    OnKeyDown = SBTempoKeyDown
    OnKeyPress = SBTempoKeyPress
    MaxValue = 250
    MinValue = 8
    Const_K = 1
    Value = 120
  end
  object SBBeats: TSpinBox
    Left = 56
    Top = 46
    Width = 33
    Height = 21
    Color = clBlack
    Ctl3D = True
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWhite
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ParentCtl3D = False
    ParentFont = False
    ReadOnly = False
    TabOrder = 1
    OnChange = SBBeatsChange
    OnKeyDown = SBBeatsKeyDown
    OnKeyPress = SBTempoKeyPress
    MaxValue = 16
    MinValue = 1
    Const_K = 1
    Value = 4
  end
  object MOInterface: TMOInterface
    OnError = MOInterfaceError
  end
end
