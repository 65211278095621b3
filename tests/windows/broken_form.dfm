object Broken1: TBrokenForm
  Caption = 'broken'
  Colour = clBtnFace
end
