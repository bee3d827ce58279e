var x: Double; s: Single;
begin
  x := 7 / 2; Log(FloatToStr(x));
  x := 1; x := x / 4 + 2; Log(FloatToStr(x));
  Log(FloatToStr(1.5e3) + ' ' + FloatToStr(2.5E-1));
  Log(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)) + ' ' + IntToStr(Trunc(-2.7)));
  Log(FloatToStr(Int(2.75)) + ' ' + FloatToStr(Frac(2.75)) + ' ' + FloatToStr(Abs(-1.5)) + ' ' + IntToStr(Abs(-3)));
  Log(FloatToStr(Sqr(1.5)) + ' ' + IntToStr(Sqr(7)) + ' ' + FloatToStr(Sqrt(16)));
  s := 0.5; x := s * 2; Log(FloatToStr(x));
  Log(IntToStr(Round(Pi * 1000)) + ' ' + IntToStr(Round(Sin(0) + Cos(0))) + ' ' + IntToStr(Round(Exp(Ln(10)))));
  Log(IntToStr(Min(3, 4)) + ' ' + FloatToStr(Max(2, 2.5)) + ' ' + IntToStr(Round(ArcTan(1) * 4000)) + ' ' + IntToStr(Round(Tan(0))));
end.