object A: TA
  S = 'it''s'#13#10 +
    'x'
  N = -$10
  E = []
end
