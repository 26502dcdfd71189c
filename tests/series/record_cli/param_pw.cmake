# The power series records.
qrx_record_cli_case(pw_cv_limits "m_fHighE = 0.800000012\nm_fLowE = 0.5\n.*m_fInitPolarity = 1\n"
                    Pw check m_iTechnique=0 m_fInitE=0.5 m_fLowE=0.8 m_fHighE=0.6)
# The sweep interval: whole millivolts above 1 mV, the 1-2-5 ladder below.
foreach(record Pw PwA)
  foreach(pair "0.0006:0.00100000005" "0.0003:0.000500000024" "4e-7:4.00000005e-007" "0.0015:0.00100000005")
    string(REPLACE ":" ";" fv ${pair})
    list(GET fv 0 given)
    list(GET fv 1 expected)
    qrx_record_cli_case(${record}_interval_${given} "m_fSampleInterval = ${expected}\n"
                        ${record} check m_iTechnique=0 m_fSampleInterval=${given})
  endforeach()
endforeach()
qrx_record_cli_case(pw_acv_normalised "m_fFrequency = 500\n" Pw check m_iTechnique=9 m_fFrequency=700)
qrx_record_cli_case(pw_dpv_width "m_fPulseWidth = 0.0500000007\n.*m_fSampleWidth = 0.0250000004\n.*m_fPulsePeriod = 0.100000001\n"
                    Pw check m_iTechnique=6 m_fPulsePeriod=0.1 m_fPulseWidth=0.08 m_fSampleWidth=0.05)
qrx_record_cli_case(pw_cv_auto_sens_ratio "given m_bAutoSens = 0\n" Pw edit m_iTechnique=0 m_fScanRate=0.1 m_bAutoSens=1)
qrx_record_cli_case(pw_psa_magnitude "given m_fStripCurrent = 0.5\n.*result 0\n.*m_fCathodicCurrent = 0.5\n"
                    Pw edit m_iTechnique=16 m_fCathodicCurrent=-0.5 --dialog cancel)
foreach(row "Pw:0.1:0:0.200000003" "Pw:0.05:1:0.00999999978" "PwA:0.05:2:0.0399999991" "PwA:0.03:3:0.00999999978"
            "PwA:0.3:0:0.200000003")
  string(REPLACE ":" ";" r ${row})
  list(GET r 0 record)
  list(GET r 1 given)
  list(GET r 2 index)
  list(GET r 3 value)
  qrx_record_cli_case(${record}_sens_${given} "m_iSensIndex = ${index}\n.*m_fSensitivity = ${value}\n"
                      ${record} sens m_fSensitivity=${given})
endforeach()
# Lists other than the record's scale are translated by value both ways.
qrx_record_cli_case(pw_acv_list_by_value "given m_nSensIndex = 3\n.*result 1\n.*m_iSensIndex = 2\n.*m_fSensitivity = 0.00100000005\n"
                    Pw edit m_iTechnique=9 m_iSensIndex=1 --dialog ok m_nSensIndex=6)
qrx_record_cli_case(pw_ssf_power_list "given m_bPowerSensScale = 1\n.*given m_iSensIndex = 0\n"
                    Pw edit m_iTechnique=27 m_iSensIndex=0)
qrx_record_cli_case(pwa_ssf_list_by_value "given m_bPowerSensScale = 1\n.*result 1\n.*m_iSensIndex = 3\n.*m_fSensitivity = 0.00999999978\n"
                    PwA edit m_iTechnique=27 --dialog ok m_iSensIndex=1)
qrx_record_cli_case(pwa_index_value "m_fSensitivity = 0.0399999991\n" PwA edit m_iTechnique=24 m_iSensIndex=2)
qrx_record_cli_case(pwa_acv_kept "m_fFrequency = 700\n" PwA check m_iTechnique=9 m_fFrequency=700)
qrx_record_cli_case(pwa_shacv_normalised "m_fFrequency = 500\n" PwA check m_iTechnique=10 m_fFrequency=700)
qrx_record_cli_case(pwa_dpv_power_list "given m_nSensList = 1\n" PwA edit m_iTechnique=6)
# The data points of the multi-potential steps: the plain warning box, no beep.
qrx_record_cli_case(pwa_step_budget
                    "^box Warning: Too many data points. Automatically increase the sample interval.\n.*m_fSampleInterval = 0.00639999984\n"
                    PwA check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.0001
                    m_fStepTime[0]=100 m_fStepTime[1]=100 m_fStepTime[2]=100 m_fStepTime[3]=100 m_fStepTime[4]=100
                    m_fStepTime[5]=100 m_fSweepFinalE[0]=100 m_fSweepFinalE[1]=100 m_fSweepFinalE[2]=100
                    m_fSweepFinalE[3]=100 m_fSweepFinalE[4]=100 m_fSweepFinalE[5]=100)
qrx_record_cli_case(pwa_step_one_long
                    "^box Warning: Too many data points.*m_fSampleInterval = 0.159999996\n"
                    PwA check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.01 m_fStepTime[0]=10000 m_fStepTime[1]=0
                    m_fStepTime[2]=0 m_fStepTime[3]=0 m_fStepTime[4]=0 m_fStepTime[5]=0 --env dataLength=262144)
# An interval of 0, which no dialog accepts, counts as the least the dialog takes (0.1 ms): the
# doubling ends.
qrx_record_cli_case(pwa_step_zero_interval "^box Warning: Too many data points.*m_fSampleInterval = 0.00319999992\n" PwA check m_iTechnique=29 m_fSampleInterval=0)
