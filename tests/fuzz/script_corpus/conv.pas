begin
  Log(IntToStr(StrToInt('42') + 1) + ' ' + IntToStr(StrToIntDef('x', 7)) + ' ' + IntToStr(StrToInt('-16')));
  Log(FloatToStr(StrToFloat('1.25') * 2));
  Log(Format('%d-%s-%f-%.1f-%x-%3d|%-3s|%%', [42, 'ab', 1.5, 2.26, 255, 7, 'z']));
end.