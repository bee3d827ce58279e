begin
  Log(IntToStr(7 div 2) + ' ' + IntToStr(7 mod 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2));
  Log(IntToStr(2 + 3 * 4) + ' ' + IntToStr((2 + 3) * 4) + ' ' + IntToStr(1 shl 4) + ' ' + IntToStr($FF shr 4));
  Log(IntToStr(12 and 10) + ' ' + IntToStr(12 or 3) + ' ' + IntToStr(12 xor 10) + ' ' + IntToStr(not 0));
end.