var i, z: Integer;
begin
  z := 0;
  try
    i := 1 div z;
    Log('not here');
  except
    Log('caught');
  end;
  try
    try
      Log('body');
      i := StrToInt('x');
    finally
      Log('finally');
    end;
  except
    Log('outer');
  end;
  for i := 1 to 3 do
    try
      if i = 2 then break;
    finally
      Log('f' + IntToStr(i));
    end;
end.